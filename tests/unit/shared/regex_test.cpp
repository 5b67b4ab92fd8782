/*
 * Tests the regular expression compiler and matcher, from single operations up to the bytes of a
 * compiled program. Most tests compile a pattern into the fixture's `current`, match a text with
 * it and then look at the groups kept in `found`, so the calls must come in that order. The
 * compiler also remembers the last good program in shared state for the empty pattern, and it
 * reads the escape character from the shared settings. Other tests hand the matcher programs built
 * by hand, or very long texts, to check that it stops in a controlled way.
 */
#include "shared/regex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/settings.h"
#include "shared/shared_run.h"
#include "support/fresh_run.h"
#include "support/printable.h"
#include "support/test_host.h"

namespace kivo {
namespace {

using ::kivo::testing::FatalReport;
using ::kivo::testing::ScopedReporter;

class RegexTest : public ::testing::Test {
protected:
    // Holds the state that compilations share, such as the program an empty pattern reuses;
    // fresh() starts it over within a test.
    testing::FreshRun<SharedRun> run_;

    // Compiles into `current` and reports the message, or "" on success.
    std::string compile(std::string_view pattern) {
        RegexCompilation compiled = regex_compile(pattern);
        // Assigned on failure too, so a failed compilation replaces the earlier expression and
        // later matches run the failed one.
        current = compiled.regex;
        return compiled.message ? compiled.message : "";
    }
    // Matches with `current`: 1 on a match, else 0; `found` keeps the groups.
    int match(std::string_view text) {
        // The match keeps positions, not text, so group_text must be given the same text again.
        found = current.match(text);
        return found ? 1 : 0;
    }
    std::optional<RegexGroup> group(int n) const { return found ? found->group(n) : std::nullopt; }
    std::string_view group_text(std::string_view text, int n) const {
        return found ? found->group_text(text, n) : std::string_view();
    }

    Regex current;
    std::optional<RegexMatch> found;
};

struct MatchCase {
    std::string pattern;
    std::string text;
    // `start` and `end` are offsets into `text`, with `end` one past the last matched character.
    int start;  // -1: no match
    int end;
    std::vector<std::string> groups = {};  // texts of groups 1, 2, ...
};

void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << "pattern \"" << testing::printable(c.pattern) << "\" text \"" << testing::printable(c.text) << "\"";
}

class RegexMatchTable : public RegexTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(RegexMatchTable, MatchesAndFillsGroups) {
    const MatchCase& c = GetParam();
    ASSERT_EQ(compile(c.pattern), "");
    const int matched = match(c.text);
    // After a failed match no group may be set, not even group 0, so nothing is left over from an
    // earlier match.
    if (c.start < 0) {
        EXPECT_EQ(matched, 0);
        for (int n = 0; n < REGEX_GROUPS; ++n) EXPECT_FALSE(group(n)) << "group " << n;
        return;
    }
    ASSERT_EQ(matched, 1);
    const auto whole = group(0);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->start, static_cast<std::size_t>(c.start));
    EXPECT_EQ(whole->end, static_cast<std::size_t>(c.end));
    // An empty string listed in `groups` means that the group took part and matched nothing, so
    // the group must exist before its text is compared.
    for (std::size_t n = 1; n <= c.groups.size(); ++n) {
        ASSERT_TRUE(group(static_cast<int>(n))) << "group " << n;
        EXPECT_EQ(group_text(c.text, static_cast<int>(n)), c.groups[n - 1]) << "group " << n;
    }
    // Groups past the listed ones must be absent, so a row has to list every group of its pattern
    // that took part.
    for (int n = static_cast<int>(c.groups.size()) + 1; n < REGEX_GROUPS; ++n)
        EXPECT_FALSE(group(n)) << "group " << n << " took no part";
}

// The search tries the start positions from the left and takes the first that works. Anchored
// patterns are tried at the start even in an empty text, so `^` matches there while `x*` does not,
// although `x*` matches the empty text before `b`. `^` and `$` are special only at the two ends of
// the pattern: in `^^` the second one is an ordinary character, and so is the first one in `$$`.
INSTANTIATE_TEST_SUITE_P(
    Operations, RegexMatchTable,
    ::testing::Values(MatchCase{"a", "cat", 1, 2}, MatchCase{"abc", "xxabcx", 2, 5}, MatchCase{"abc", "ab", -1, 0},
                      MatchCase{"ab", "aXab", 2, 4},  // a failed try at an earlier `a` moves on
                      MatchCase{"a.c", "abc", 0, 3}, MatchCase{"a.c", "ac", -1, 0},
                      MatchCase{".", "", -1, 0},  // an empty text never matches unanchored
                      MatchCase{"x*", "", -1, 0}, MatchCase{"x*", "b", 0, 0}, MatchCase{"^ab", "abc", 0, 2},
                      MatchCase{"^ab", "cab", -1, 0}, MatchCase{"^$", "", 0, 0}, MatchCase{"^", "", 0, 0},
                      MatchCase{"^[-/]I", "-Ifoo", 0, 2}, MatchCase{"^[-/]I", "/Ifoo", 0, 2},
                      MatchCase{"^[-/]I", "x-Ifoo", -1, 0}, MatchCase{"\\.c$", "a.c", 1, 3},
                      MatchCase{"\\.c$", "a.cpp", -1, 0},
                      MatchCase{"a$b", "xa$b", 1, 4},  // `$` not at the end is a dollar sign
                      MatchCase{"a^b", "a^b", 0, 3},   // `^` not at the start is a circumflex
                      MatchCase{"^^", "^x", 0, 1}, MatchCase{"$$", "a$", 1, 2},
                      MatchCase{"$", "abc", -1, 0},  // the position after the text is never tried
                      MatchCase{"b*$", "ab", 1, 2}, MatchCase{"\\(x\\)\\(y\\)\\2\\1", "axyyx", 1, 5, {"x", "y"}}));

// A closure takes the longest run first and gives back one repetition at a time: for `a*ab` on
// `aaab` it takes three, then returns one so that `ab` can match. The same holds inside a group,
// where `\(a*\)ab` ends with `aa`. When a start fails, the next one is tried: in `aacab` the run
// before `c` leads nowhere, and the match is found at 3.
INSTANTIATE_TEST_SUITE_P(
    Closures, RegexMatchTable,
    ::testing::Values(MatchCase{"ab+c", "abbc", 0, 4}, MatchCase{"ab+c", "abc", 0, 3}, MatchCase{"ab+c", "ac", -1, 0},
                      MatchCase{"a**b", "aab", 0, 3}, MatchCase{"a**b", "b", 0, 1},
                      MatchCase{"a+*", "b", -1, 0},                                    // the `*` after `+` is ignored
                      MatchCase{"a+*", "aa", 0, 2}, MatchCase{"a.*b", "aXbYb", 0, 5},  // longest first
                      MatchCase{"a*ab", "aaab", 0, 4},                                 // gives back one repetition
                      MatchCase{"x[0-9]*", "x123y", 0, 4}, MatchCase{"[a-c]*d", "abcabcd", 0, 7},
                      MatchCase{"[^ ]*", "foo bar", 0, 3}, MatchCase{"[^ ]+", " foo", 1, 4},
                      MatchCase{"^.*$", "anything", 0, 8}, MatchCase{".*", "abc", 0, 3},
                      MatchCase{"^a*a*b", "aab", 0, 3},
                      // Leftmost match after failed tries from inside an earlier run.
                      MatchCase{"a*b", "aacab", 3, 5}, MatchCase{"[ab]*c", "abxabc", 3, 6},
                      MatchCase{"a*\\(b\\)\\1", "aabxabb", 4, 7, {"b"}}, MatchCase{"\\(a*\\)ab", "aaab", 0, 4, {"aa"}},
                      MatchCase{"\\(a*\\)\\(a*\\)", "aaa", 0, 3, {"aaa", ""}},
                      MatchCase{"\\(.*\\)\\.c", "a.b.c", 0, 5, {"a.b"}}));

// A reference matches the text its group took in the current try. For `\(a*\)b\1` on `aaba` the
// try at 0 takes `aa`, but a single `a` follows the `b`; giving back one `a` fails as well, since
// no `b` comes next. The try at 1 takes `a` and matches up to 4.
INSTANTIATE_TEST_SUITE_P(
    GroupsAndReferences, RegexMatchTable,
    ::testing::Values(MatchCase{"\\(a*\\)b\\1", "aabaa", 0, 5, {"aa"}}, MatchCase{"\\(a*\\)b\\1", "aaba", 1, 4, {"a"}},
                      MatchCase{"\\(a*\\)b\\1$", "aabaa", 0, 5, {"aa"}},
                      MatchCase{"\\(a\\(b\\)c\\)\\2", "abcb", 0, 4, {"abc", "b"}},
                      MatchCase{"\\(a\\)\\(b\\)\\(c\\)\\(d\\)\\(e\\)\\(f\\)\\(g\\)\\(h\\)\\(i\\)\\9",
                                "abcdefghii",
                                0,
                                10,
                                {"a", "b", "c", "d", "e", "f", "g", "h", "i"}},
                      MatchCase{"\\(\\.\\)\\1", "a..", 1, 3, {"."}},
                      // An empty group text makes the reference match nothing.
                      MatchCase{"\\(x*\\)y\\1z", "yz", 0, 2, {""}},
                      // A reference to a group that is still open matches the empty text.
                      MatchCase{"\\(a\\(b\\1\\)\\)", "ab", 0, 2, {"ab", "b"}}));

// An escape before an operator makes it an ordinary character, and before a letter without a
// meaning it gives the letter itself. `\b` is the backspace character, not a word boundary, and
// `\0` is the digit, as references start at 1.
INSTANTIATE_TEST_SUITE_P(Escapes, RegexMatchTable,
                         ::testing::Values(MatchCase{"a\\tb", "a\tb", 0, 3},
                                           MatchCase{"\\n\\r\\f\\b", "\n\r\f\b", 0, 4}, MatchCase{"\\.", "ab.", 2, 3},
                                           MatchCase{"\\*", "a*", 1, 2}, MatchCase{"\\[x", "[x", 0, 2},
                                           MatchCase{"\\0", "x0", 1, 2}, MatchCase{"\\\\", "a\\", 1, 2},
                                           MatchCase{"\\^a", "x^a", 1, 3}, MatchCase{"a\\$", "a$", 0, 2},
                                           MatchCase{"\\q", "q", 0, 1},
                                           MatchCase{"a\\", "a\\", 0, 2}));  // an escape at the end is itself

// A `]` right after `[` or `[^` is a member, and so is a `-` at either end. A range written
// backwards such as `z-a` still matches its first character but not the letters between. Escapes
// work inside a class, so `[\]]` holds just the bracket.
INSTANTIATE_TEST_SUITE_P(
    Classes, RegexMatchTable,
    ::testing::Values(MatchCase{"[]a]", "]", 0, 1}, MatchCase{"[]a]", "a", 0, 1}, MatchCase{"[-a]", "-", 0, 1},
                      MatchCase{"[a-]", "-", 0, 1}, MatchCase{"[a-]", "b", -1, 0}, MatchCase{"[z-a]", "z", 0, 1},
                      MatchCase{"[z-a]", "amy", -1, 0}, MatchCase{"[a-c]", "xb", 1, 2},
                      MatchCase{"[a-ce-g]", "d", -1, 0}, MatchCase{"[a-ce-g]", "f", 0, 1},
                      MatchCase{"[a-c-e]", "d", 0, 1},  // a second range starts after `c`
                      MatchCase{"[^]a]", "]a", -1, 0}, MatchCase{"[^]a]", "]b", 1, 2}, MatchCase{"[^-x]", "-xy", 2, 3},
                      MatchCase{"[\\t]", "\t", 0, 1}, MatchCase{"[\\]]", "]", 0, 1}, MatchCase{"[\\\\]", "\\", 0, 1},
                      MatchCase{"[x\\-]", "-", 0, 1}, MatchCase{"[.*^$]", "a$", 1, 2}, MatchCase{"[^a]", "a", -1, 0},
                      MatchCase{"b[^a]", "b", -1, 0},  // a class never matches past the end
                      MatchCase{"b[a]", "b", -1, 0}));

// Characters are compared as full eight-bit codes. Dropping the top bit would make 0xe9 equal to
// `i` and 0xe1 equal to `a`, and using them as signed numbers would break ranges such as 0x7f to
// 0x81. The last row has a zero byte in its text, which counts as an ordinary character.
INSTANTIATE_TEST_SUITE_P(HighCharacters, RegexMatchTable,
                         ::testing::Values(MatchCase{"\xe9", "caf\xe9", 3, 4}, MatchCase{"\xe9", "cafi", -1, 0},
                                           MatchCase{"[\xe0-\xef]", "\xe9", 0, 1},
                                           MatchCase{"[\xe0-\xef]", "i", -1, 0},  // code 0x69 is not 0xe9
                                           MatchCase{"[a]", "\xe1", -1, 0}, MatchCase{"[^a]", "\xe1", 0, 1},
                                           MatchCase{"[^\x80]*", "ab\x80", 0, 2},
                                           MatchCase{"[\x7f-\x81]+", "~\x7f\x80\x81\x82", 1, 4},
                                           MatchCase{".\xff", "\xfe\xff", 0, 2}, MatchCase{"\xe9*x", "\xe9\xe9x", 0, 3},
                                           MatchCase{"a.b", std::string("a\0b", 3), 0, 3}));

TEST_F(RegexTest, CompileErrorsGiveTheirMessages) {
    const struct {
        std::string pattern;
        std::string message;
    } cases[] = {
        {"", "No previous regular expression"},
        {"\\(\\(\\(\\(\\(\\(\\(\\(\\(\\(a", "Too many \\(\\) pairs"},
        {"\\(a\\)\\(b\\)\\(c\\)\\(d\\)\\(e\\)\\(f\\)\\(g\\)\\(h\\)\\(i\\)\\(j\\)", "Too many \\(\\) pairs"},
        {"\\(\\)", "Null pattern inside \\(\\)"},
        {"a\\(\\)", "Null pattern inside \\(\\)"},
        {"a\\)", "Unmatched \\)"},
        {"\\)", "Unmatched \\)"},
        {"\\(a\\)\\)", "Unmatched \\)"},
        {"\\(a\\1\\)", "Cyclical reference"},
        {"\\1", "Undetermined reference"},
        {"\\(a\\)\\2", "Undetermined reference"},
        {"\\(a\\2\\(b\\)\\)", "Undetermined reference"},
        {"[abc", "Missing ]"},
        {"[", "Missing ]"},
        {"[]", "Missing ]"},
        {"[^", "Missing ]"},
        {"[a-", "Missing ]"},
        {"[-]", "Missing ]"},  // a leading `-` and then `]` are both members
        {"[^-]", "Missing ]"},
        {"[a\\]", "Missing ]"},
        {"*x", "Empty closure"},
        {"+x", "Empty closure"},
        {"^*", "Illegal closure"},
        {"\\(*\\)", "Illegal closure"},
        {"\\(a\\)*", "Illegal closure"},
        {"\\(a\\)\\1+", "Illegal closure"},
        {"\\(a", "Unmatched \\("},
        {"\\(a\\(b\\)", "Unmatched \\("},
    };
    for (const auto& c : cases) {
        // Without this, the empty pattern's result would depend on a program remembered from an
        // earlier compilation.
        run_.fresh();
        EXPECT_EQ(compile(c.pattern), c.message) << "pattern " << c.pattern;
    }
}

TEST_F(RegexTest, FailureLeavesAProgramThatMatchesNothing) {
    ASSERT_EQ(compile("a"), "");
    ASSERT_EQ(match("a"), 1);
    EXPECT_EQ(compile("a\\("), "Unmatched \\(");
    // The failed program begins with END, although the compiler had already read `a` when it met
    // the error.
    EXPECT_EQ(current.program()[0], static_cast<unsigned char>(RegexOp::END));
    EXPECT_EQ(match("a"), 0);
    EXPECT_FALSE(group(0));
    // The previous program is gone too.
    EXPECT_EQ(compile(""), "No previous regular expression");
    EXPECT_EQ(match("a"), 0);
}

TEST_F(RegexTest, EmptyPatternReusesThePreviousProgram) {
    ASSERT_EQ(compile("b+"), "");
    ASSERT_EQ(compile(""), "");
    ASSERT_EQ(match("abbc"), 1);
    EXPECT_EQ(group(0)->start, 1u);
    EXPECT_EQ(group(0)->end, 3u);

    // The failure forgets `b+`, so the empty pattern two lines down can only mean `c`, which
    // matches at 3.
    ASSERT_NE(compile("["), "");
    ASSERT_EQ(compile("c"), "");
    ASSERT_EQ(compile(""), "");
    EXPECT_EQ(match("abbc"), 1);
    EXPECT_EQ(group(0)->start, 3u);
}

// Each result carries its own program, so compiling the second pattern does not disturb the first,
// even though the compiler remembers just the latest one.
TEST_F(RegexTest, CompiledProgramsLiveSideBySide) {
    const RegexCompilation header = regex_compile("^#include \\(.*\\)$");
    const RegexCompilation other = regex_compile("x\\(y*\\)");
    ASSERT_FALSE(header.message);
    ASSERT_FALSE(other.message);
    const std::optional<RegexMatch> first = header.regex.match("#include a.h");
    const std::optional<RegexMatch> second = other.regex.match("axyy");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->group_text("#include a.h", 1), "a.h");
    EXPECT_EQ(second->group_text("axyy", 1), "yy");
    EXPECT_FALSE(other.regex.match("#include a.h"));
}

TEST_F(RegexTest, ProgramHasTheOneByteForm) {
    using Op = RegexOp;
    auto bytes = [](std::initializer_list<int> list) {
        std::vector<unsigned char> v;
        for (int b : list) v.push_back(static_cast<unsigned char>(b));
        return v;
    };
    auto program_prefix = [this](std::size_t n) {
        const auto& p = current.program();
        // The program buffer has a fixed size, so the comparison takes just the bytes that matter.
        return std::vector<unsigned char>(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(n));
    };
    auto op = [](Op o) { return static_cast<int>(o); };

    ASSERT_EQ(compile("ab*"), "");
    // A closure is its opcode, one single-character operation and an END of its own; that first
    // END does not finish the program.
    EXPECT_EQ(program_prefix(6), bytes({op(Op::CHAR), 'a', op(Op::CLOSURE), op(Op::CHAR), 'b', op(Op::END)}));
    ASSERT_EQ(compile("a+"), "");
    // `+` is stored as one plain copy followed by a closure of the same operation, so the matcher
    // needs no opcode for it. The second END finishes the program.
    EXPECT_EQ(program_prefix(7),
              bytes({op(Op::CHAR), 'a', op(Op::CLOSURE), op(Op::CHAR), 'a', op(Op::END), op(Op::END)}));
    ASSERT_EQ(compile("^\\(.\\)\\1$"), "");
    // Group opcodes and references are followed by a byte with the group number.
    EXPECT_EQ(program_prefix(9), bytes({op(Op::BOL), op(Op::GROUP_START), 1, op(Op::ANY), op(Op::GROUP_END), 1,
                                        op(Op::BACKREF), 1, op(Op::EOL)}));
    EXPECT_EQ(current.program()[9], op(Op::END));

    ASSERT_EQ(compile("[^a]"), "");
    const auto& p = current.program();
    EXPECT_EQ(p[0], op(Op::NCLASS));
    // The bitmap has one bit per character and holds the listed members, not their complement;
    // NCLASS inverts the test when matching. `a` is 97, so bit 1 of byte 12 is set and that byte
    // is 2.
    for (std::size_t i = 0; i < REGEX_CLASS_BYTES; ++i)
        EXPECT_EQ(p[1 + i], i == ('a' >> 3) ? 1u << ('a' & 7) : 0u) << "bitmap byte " << i;
    EXPECT_EQ(p[1 + REGEX_CLASS_BYTES], op(Op::END));
}

TEST_F(RegexTest, ProgramThatDoesNotFitIsRefused) {
    // A CHAR takes two bytes, ANY one, a class 33; the final END needs one.
    EXPECT_EQ(compile(std::string(511, 'a')), "");
    EXPECT_EQ(compile(std::string(511, 'a') + "."), "");  // exactly 1024 bytes
    EXPECT_EQ(compile(std::string(511, 'a') + ".."), "Regular expression too long");
    // A program that is too long fails like a syntax error: nothing matches and nothing is
    // remembered.
    EXPECT_EQ(match("aaa"), 0);
    EXPECT_EQ(compile(""), "No previous regular expression");

    std::string classes;
    for (int i = 0; i < 31; ++i) classes += "[x]";
    // 31 classes of 33 bytes are 1023 and the END fills the buffer. The `*` in the next line would
    // need two bytes more, for the closure opcode and its END.
    EXPECT_EQ(compile(classes), "");
    EXPECT_EQ(compile(classes + "*"), "Regular expression too long");
    // 510 characters take 1020 bytes, the closure part of `+` another 4 and the final END 1, in
    // all 1025. With 509 characters the total is 1023, and the pattern needs at least 509 of them
    // in the text.
    EXPECT_EQ(compile(std::string(510, 'a') + "+"), "Regular expression too long");
    EXPECT_EQ(compile(std::string(509, 'a') + "+"), "");
    EXPECT_EQ(match(std::string(510, 'a')), 1);
    EXPECT_EQ(match(std::string(508, 'a')), 0);
}

TEST_F(RegexTest, EscapeCharacterFollowsTheSetting) {
    shared_settings().regex_char = '~';
    ASSERT_EQ(compile("~(a~)~1"), "");
    ASSERT_EQ(match("xaa"), 1);
    EXPECT_EQ(group_text("xaa", 1), "a");

    ASSERT_EQ(compile("\\(~t"), "");  // the backslash is an ordinary character
    EXPECT_EQ(match("\\(\t"), 1);
    // Here `~]` is an escaped bracket and the backslash a plain member, so the class holds both
    // characters.
    ASSERT_EQ(compile("[~]\\]"), "");
    EXPECT_EQ(match("]"), 1);
    EXPECT_EQ(match("\\"), 1);
    // The message is fixed text and shows backslashes whatever the escape character is.
    EXPECT_EQ(compile("~(~)"), "Null pattern inside \\(\\)");

    // Compiled programs do not change when the setting does.
    ASSERT_EQ(compile("~."), "");
    shared_settings().regex_char = '\\';
    // `~.` was compiled to a literal dot, so `ab` still fails once `~` is no longer the escape.
    EXPECT_EQ(match("ab"), 0);
    EXPECT_EQ(match("a."), 1);
}

TEST_F(RegexTest, GroupAccessorRejectsOutOfRangeNumbers) {
    ASSERT_EQ(compile("\\(b\\)"), "");
    ASSERT_EQ(match("abc"), 1);
    EXPECT_FALSE(group(-1));
    EXPECT_FALSE(group(REGEX_GROUPS));
    EXPECT_EQ(group_text("abc", 0), "b");
    EXPECT_EQ(group_text("abc", 1), "b");
    // group_text gives an empty text for an absent group as well, so group() is needed to tell it
    // from a group that matched nothing.
    EXPECT_EQ(group_text("abc", 2), "");
    ASSERT_EQ(match("xyz"), 0);
    EXPECT_FALSE(group(0));
    EXPECT_FALSE(group(1));
}

TEST_F(RegexTest, MalformedProgramIsAnInternalError) {
    ScopedReporter reporter;
    auto run = [](std::initializer_list<unsigned char> bytes, std::string_view text) -> std::string {
        // The bytes are copied over the front of a full-size buffer, and the program goes straight
        // to the matcher without the compiler's checks.
        RegexProgram program{};
        std::copy(bytes.begin(), bytes.end(), program.begin());
        try {
            (void)Regex(program).match(text);
        } catch (const FatalReport& report) {
            return report.message;
        }
        return "";
    };
    auto op = [](RegexOp o) { return static_cast<unsigned char>(o); };
    // Error 8 comes from the main loop: an opcode it does not know, alone or after a character
    // that matched, or a group number out of range.
    EXPECT_EQ(run({99}, "x"), "Internal error 8");
    EXPECT_EQ(run({op(RegexOp::CHAR), 'x', 9}, "x"), "Internal error 8");
    EXPECT_EQ(run({op(RegexOp::GROUP_START), 12, op(RegexOp::END)}, "x"), "Internal error 8");
    // Error 7 comes from closures. Their operand must match a single character, so an anchor or a
    // group start is refused, and in the last of these cases the closure's own END is missing.
    EXPECT_EQ(run({op(RegexOp::CLOSURE), op(RegexOp::BOL), op(RegexOp::END), op(RegexOp::END)}, "x"),
              "Internal error 7");
    EXPECT_EQ(run({op(RegexOp::CLOSURE), op(RegexOp::GROUP_START), 1, op(RegexOp::END), op(RegexOp::END)}, "x"),
              "Internal error 7");
    EXPECT_EQ(run({op(RegexOp::CLOSURE), op(RegexOp::CHAR), 'x', op(RegexOp::ANY)}, "x"), "Internal error 7");

    // A program without END stops at the end of its buffer.
    RegexProgram program{};
    // Two bytes per step fill the whole buffer with character operations. The text must be longer
    // than the 512 of them, or it would run out before the program does.
    for (std::size_t i = 0; i < program.size(); i += 2) {
        program[i] = op(RegexOp::CHAR);
        program[i + 1] = 'a';
    }
    EXPECT_THROW((void)Regex(program).match(std::string(600, 'a')), FatalReport);
}

TEST_F(RegexTest, LongTextsStayWithinTheStack) {
    const std::string word(100000, 'a');
    ASSERT_EQ(compile("^a*$"), "");
    ASSERT_EQ(match(word), 1);
    EXPECT_EQ(group(0)->end, word.size());

    // The group first takes the whole text and gives back until the reference fits behind it,
    // which happens at 50000 characters.
    ASSERT_EQ(compile("^\\(a*\\)\\1$"), "");
    ASSERT_EQ(match(word), 1);
    EXPECT_EQ(group(1)->end, word.size() / 2);

    ASSERT_EQ(compile("^.*b"), "");
    EXPECT_EQ(match(word), 0);
    // Without an anchor each start is a candidate. Rescanning the run of `a` from every one would
    // take about 5,000,000,000 steps, so this row also guards the running time.
    ASSERT_EQ(compile("a*b"), "");
    EXPECT_EQ(match(word), 0);
    ASSERT_EQ(compile("x.*y"), "");
    EXPECT_EQ(match(word), 0);
    ASSERT_EQ(compile("[a-z]*"), "");
    ASSERT_EQ(match(word), 1);
    EXPECT_EQ(group(0)->end, word.size());

    // Each closure is one level of backtracking, whatever the text.
    std::string closures = "^";
    for (int i = 0; i < 300; ++i) closures += ".*";
    ASSERT_EQ(compile(closures + "$"), "");
    EXPECT_EQ(match(word), 1);
}

}  // namespace
}  // namespace kivo
