/*
 * Checks how a modifier list rewrites a text of white-space separated words, and how the separator
 * text of the joining modifier is decoded. The fixture installs a host that allows library
 * members, and the tables then push text and list pairs through apply_modifiers and also demand
 * that no warning was reported. Separate tests change the shared settings or remove the host
 * first, because the same list gives other results under them. The host and the settings are
 * shared state, so the host is taken out again after each test.
 */
#include "shared/modifiers.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "shared/expand.h"
#include "shared/macros.h"
#include "shared/regex.h"
#include "shared/settings.h"
#include "shared/shared_run.h"
#include "support/fake_environment.h"
#include "support/fresh_run.h"
#include "support/printable.h"
#include "support/test_host.h"

namespace kivo {
namespace {

using ::kivo::testing::ScopedReporter;

// Library members, as in make.
class MembersHost final : public ExpansionHost {
public:
    // Turns on the letters `%` and `L`, which give the member inside the parentheses; with no host
    // installed they put out nothing.
    bool member_modifiers() override { return true; }
};

class ModifierTest : public ::testing::Test {
protected:
    // The library gets a pointer to a member of this fixture, so it must be cleared in TearDown,
    // before the fixture is destroyed, or later code would reach a dead host.
    void SetUp() override { set_expansion_host(&host); }
    void TearDown() override { set_expansion_host(nullptr); }
    // Declared first, so it is constructed before the other members and destroyed after them.
    testing::FreshRun<SharedRun> run;
    MembersHost host;
    testing::FakeEnvironment env;
    ScopedReporter reporter;
};

struct ModifierCase {
    const char* text;
    const char* list;
    const char* expected;
};

std::ostream& operator<<(std::ostream& os, const ModifierCase& c) {
    return os << "`" << testing::printable(c.text) << "' with `" << testing::printable(c.list) << "'";
}

class ModifierTable : public ModifierTest, public ::testing::WithParamInterface<ModifierCase> {};

TEST_P(ModifierTable, GivesTheExpectedText) {
    const ModifierCase& c = GetParam();
    // CWD is defined although no row of the tables expects its value: `D` on a plain name gives
    // `.` as long as global_path is off, even when the macro exists.
    macro_define("CWD", "/work/proj", MF_NONE, PREC_INTERNAL);
    EXPECT_EQ(apply_modifiers(c.text, c.list), c.expected);
    // The streamed front() is evaluated only when the check fails, so it is not called on an empty
    // vector.
    EXPECT_TRUE(reporter.recorder.warnings.empty()) << reporter.recorder.warnings.front();
}

// Each word is replaced by the part its letter selects, and a missing part leaves an empty word:
// `P` on `c.x` puts out nothing, so two spaces stand together in the result. `D` drops the
// separator before the file name except for a bare root, so `\c.x` gives `\` but `C:\c.x` gives
// `C:`. `P` keeps that separator, which is why `PB` rebuilds `a\b`. An unknown letter such as `Q`
// puts out nothing and gives no warning.
INSTANTIATE_TEST_SUITE_P(FileNameParts, ModifierTable,
                         ::testing::Values(ModifierCase{"a\\b\\c.x \\c.x C:c.x C:\\c.x c.x", "D", "a\\b \\ C: C: ."},
                                           ModifierCase{"a:b:c.x /x a/", "D", "a:b: / a"},
                                           ModifierCase{"dir.d/x.c y z.tar.gz", "B", "x y z.tar"},
                                           ModifierCase{"dir.d/x y.c z.tar.gz", "E", " .c .gz"},
                                           ModifierCase{"a/b/c.x c.x C:d", "F", "c.x c.x d"},
                                           ModifierCase{"a/b/c.x c.x C:d", "P", "a/b/  C:"},
                                           ModifierCase{"dir.d/x a/b.c", "R", "dir.d/x a/b"},
                                           ModifierCase{"C:x y", "Z", "C: /:"},
                                           ModifierCase{"lib(mod.obj) plain a(b", "%", "mod.obj plain a(b"},
                                           ModifierCase{"lib(mod.obj)", "L", "mod.obj"},
                                           // Several letters concatenate their parts; lists apply one after another.
                                           ModifierCase{"a\\b.c", "FR", "b.ca\\b"},
                                           ModifierCase{"a\\b.c", "PB", "a\\b"},
                                           ModifierCase{"a\\b.c d/e.x", "F,R", "b e"}, ModifierCase{"a.c", "Q", ""},
                                           // White space around and between words is kept.
                                           ModifierCase{"  a/x.c\tb/y.c  ", "F", "  x.c\ty.c  "}));

// `-` with a character cuts from its last occurrence, so `-.` turns `a.b.c` into `a.b`; without
// one it cuts the last character, and a character that is not found cuts nothing. The cut is
// measured on the source word: in `x/ab` the `x` is four characters from the end, but `F` put out
// just `ab`, so two characters go and `p ` before them stays.
INSTANTIATE_TEST_SUITE_P(Dash, ModifierTable,
                         ::testing::Values(ModifierCase{"a.b.c x", "-.", "a.b x"}, ModifierCase{"a.b.c", "-", "a.b."},
                                           ModifierCase{"a.b.c", "-q", "a.b.c"}, ModifierCase{"abc", "F-", "ab"},
                                           // Removal stops at what this word put out.
                                           ModifierCase{"p x/ab", "F-x", "p "}, ModifierCase{"p ab", "-M", "p ab"}));

// The replacement works on the whole text, not per word, so it may replace the space itself and it
// also hits the `.c` inside `a.cpp`. Matches are taken from the left without overlap: `aaa` with
// `aa=b` gives `ba`. An empty left side changes nothing. A backslash makes `=`, `,` or a backslash
// an ordinary character of either side.
INSTANTIATE_TEST_SUITE_P(Substitution, ModifierTable,
                         ::testing::Values(ModifierCase{"a.c a.cpp b.h", ".c=.obj", "a.obj a.objpp b.h"},
                                           ModifierCase{"A.C a.c", ".c=.obj", "A.obj a.obj"},
                                           ModifierCase{"aaa", "aa=b", "ba"}, ModifierCase{"a b", " =_", "a_b"},
                                           ModifierCase{"abc", "=x", "abc"}, ModifierCase{"abc", "b=", "ac"},
                                           ModifierCase{"a=b", "a\\=b=c", "c"}, ModifierCase{"x", "x=\\=", "="},
                                           ModifierCase{"a\\", "a\\\\=b", "b"}, ModifierCase{"a,b", "\\,=;", "a;b"},
                                           // A token with `=` is a substitution whatever letters it starts with.
                                           ModifierCase{"W", "W=x", "x"}));

// A comma ends a token. In `F,` the empty second token drops every word and leaves the four
// spaces, while a wholly empty list leaves the text alone. In `<x\\,B` the backslash is itself
// escaped, so the comma still splits; in `>\,` the comma is escaped and becomes part of the
// suffix. `<` and `>` add to the whole word, so `F<x/` on `a/b` puts out `b` and then `x/a/b`.
INSTANTIATE_TEST_SUITE_P(Tokens, ModifierTable,
                         ::testing::Values(ModifierCase{" a  b ", "F,", "    "}, ModifierCase{"a b", "", "a b"},
                                           ModifierCase{"a.c", "<x\\\\,B", "a"}, ModifierCase{"a b", "<-I", "-Ia -Ib"},
                                           ModifierCase{"a b", ">.obj", "a.obj b.obj"},
                                           ModifierCase{"a/b", "F<x/", "bx/a/b"}, ModifierCase{"a b", ">,", " "},
                                           ModifierCase{"a b", ">\\,", "a, b,"}));

// `W` drops leading white space, turns each run between words into one separator and keeps what
// trails: ` a  b c ` gives `a+b+c `. The rest of the token is the separator, with its escapes
// decoded.
INSTANTIATE_TEST_SUITE_P(Join, ModifierTable,
                         ::testing::Values(ModifierCase{" a  b c ", "W+", "a+b+c "}, ModifierCase{"a b", "W", "ab"},
                                           ModifierCase{"a b c", "W\\x2c", "a,b,c"},
                                           ModifierCase{"a b", "W\\n\\t", "a\n\tb"},
                                           ModifierCase{"x/a.c y/b.c", "FW;", "a.cx/a.c;b.cy/b.c"}));

// A word that is not selected takes its neighbouring white space along, so `N` leaves `b.h` with
// no blanks around it, and it also loses what earlier letters put out for it, as `y.h` in the last
// row. In the row with `S///` the empty pattern reuses the expression of the `M` before it, which
// strips `-I` and `/I`.
INSTANTIATE_TEST_SUITE_P(Selection, ModifierTable,
                         ::testing::Values(ModifierCase{"a.c b.h c.c", "M\\.c$", "a.c c.c"},
                                           ModifierCase{"a.c b.h c.c", "N\\.c$", "b.h"},
                                           ModifierCase{"  b.h  a.c\tc.c ", "M\\.c$", "a.c\tc.c "},
                                           ModifierCase{"b.h", "M\\.c$", ""},
                                           ModifierCase{"-Ia /Ib x-Ic", "M^[-/]I", "-Ia /Ib"},
                                           ModifierCase{"-Ia x /Ib", "M^[-/]I,S///", "a b"},
                                           ModifierCase{"a/x.c b/y.h", "FM\\.c$", "x.ca/x.c"}));

// One match per word is replaced, so `aaa` becomes `baa`. The character after the letter is the
// delimiter, and a backslash does not protect it: in `S/a/x\/` the replacement is `x\`. A missing
// replacement deletes the match, and text after the closing delimiter is ignored. `&` and `\0`
// stand for the whole match, a group that took no part gives nothing, and an unknown escape keeps
// its backslash.
INSTANTIATE_TEST_SUITE_P(
    RegexSubstitution, ModifierTable,
    ::testing::Values(ModifierCase{"a.c b.h", "S/\\(.*\\)\\.c/\\1.obj/", "a.obj b.h"},
                      ModifierCase{"cat", "S/a/[&]/", "c[a]t"}, ModifierCase{"aaa", "S/a/b/", "baa"},
                      ModifierCase{"cat", "s|a|b|", "cbt"}, ModifierCase{"cat", "S/a", "ct"},
                      ModifierCase{"cat", "S/a/b/ignored", "cbt"}, ModifierCase{"cat", "S/a/\\\\\\&/", "c\\&t"},
                      ModifierCase{"cat", "S/a/\\q/", "c\\qt"}, ModifierCase{"cat", "S/a/x\\/", "cx\\t"},
                      ModifierCase{"cat", "S/a/<\\5>/", "c<>t"},
                      ModifierCase{"ab", "S/\\(a\\)\\(b\\)/\\2\\1\\0/", "baab"}, ModifierCase{"a b", "S/x/y/", "a b"},
                      ModifierCase{"a/b.c", "FS/b/x/", "b.ca/x.c"}, ModifierCase{"x", "S/x/\\,/", ","},
                      // Without a delimiter every word goes, silently.
                      ModifierCase{"a b", "S", " "}));

struct SeparatorCase {
    const char* written;
    // A std::string, not a C string, because a decoded text may hold a zero byte, as from `\08`.
    std::string decoded;
};

void PrintTo(const SeparatorCase& c, std::ostream* os) { *os << "`" << testing::printable(c.written) << "'"; }

class SeparatorTable : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(SeparatorTable, DecodesEscapes) { EXPECT_EQ(decode_separator(GetParam().written), GetParam().decoded); }

// Hex escapes take up to two digits and octal ones up to three: `\101\1011` is `A`, `A` and a
// plain `1`, and in `\08` the `8` is no octal digit, so a zero byte and `8` result. An escape that
// is unknown or lacks digits stays as written.
INSTANTIATE_TEST_SUITE_P(Escapes, SeparatorTable,
                         ::testing::Values(SeparatorCase{"\\\"\\\\\\n\\r\\t", "\"\\\n\r\t"},
                                           SeparatorCase{"\\x2c\\x41\\x4a\\xfF",
                                                         "\x2c"
                                                         "A"
                                                         "J"
                                                         "\xff"},
                                           SeparatorCase{"\\x4g", std::string("\x04") + "g"},
                                           SeparatorCase{"\\xg", "\\xg"}, SeparatorCase{"\\054\\12", ",\n"},
                                           SeparatorCase{"\\1a\\08",
                                                         std::string("\x01") + "a" + std::string(1, '\0') + "8"},
                                           SeparatorCase{"\\101\\1011", "AA1"}, SeparatorCase{"\\q\\", "\\q\\"}));

TEST_F(ModifierTest, CaseFoldingFollowsTheNameSetting) {
    EXPECT_EQ(apply_modifiers("A.C", ".c=.obj"), "A.obj");
    shared_settings().ignore_case = false;
    EXPECT_EQ(apply_modifiers("A.C a.c", ".c=.obj"), "A.C a.obj");
}

// With global_path on, the plain name gives the value of CWD instead of `.`; a name that has a
// directory is not affected.
TEST_F(ModifierTest, DirectoryOfAPlainNameIsCwdUnderGlobalPath) {
    macro_define("CWD", "/work/proj", MF_NONE, PREC_INTERNAL);
    shared_settings().global_path = true;
    EXPECT_EQ(apply_modifiers("c.x sub/c.x", "D"), "/work/proj sub");
}

TEST_F(ModifierTest, RegexErrorWarnsOnceAndDropsEveryWord) {
    // The four blanks of the text survive, unlike the blanks around words that a working `M`
    // rejects. One warning for three words shows that the pattern is not reported again per word.
    EXPECT_EQ(apply_modifiers(" a b c ", "M[a"), "    ");
    ASSERT_EQ(reporter.recorder.warnings.size(), 1u);
    EXPECT_EQ(reporter.recorder.warnings[0], "regex: Missing ]");

    // The failed compilation leaves nothing to reuse.
    reporter.recorder.warnings.clear();
    EXPECT_EQ(apply_modifiers("a b", "S//x/"), " ");
    EXPECT_EQ(reporter.recorder.warnings, std::vector<std::string>{"regex: No previous regular expression"});

    reporter.recorder.warnings.clear();
    EXPECT_EQ(apply_modifiers("a b", "N*"), " ");
    EXPECT_EQ(reporter.recorder.warnings, std::vector<std::string>{"regex: Empty closure"});
}

TEST_F(ModifierTest, ReplacementEscapeFollowsTheRegexCharacter) {
    shared_settings().regex_char = '~';
    // With `~` as the escape, `~1` gives `a`, `~~` gives `~`, `&` gives `ab`, and `\1` is plain
    // text.
    EXPECT_EQ(apply_modifiers("ab", "S/~(a~)b/~1~~&\\1/"), "a~ab\\1");
}

TEST_F(ModifierTest, MemberLettersMeanNothingWithoutLibraries) {
    set_expansion_host(nullptr);
    EXPECT_EQ(apply_modifiers("lib(m.obj) x", "%"), " ");
    // `L` adds nothing here, and `F` still treats the parentheses as part of the file name.
    EXPECT_EQ(apply_modifiers("lib(m.obj)", "LF"), "lib(m.obj)");
}

TEST_F(ModifierTest, AppliesInPlaceAfterTheStart) {
    std::string buffer = "keep a/b.c";
    // The offset 5 is the length of `keep `; the text before it is neither split into words nor
    // changed.
    apply_modifier_list(buffer, 5, "F");
    EXPECT_EQ(buffer, "keep b.c");
}

}  // namespace
}  // namespace kivo
