/*
 * Feeds makefile text, files and single lines to the reader, then looks at what was recorded:
 * macros with value and position, targets with prerequisites, and shell lines with their file and
 * line. Text passed to read is reported under the name "makefile", while the include tests put
 * real names into the scratch directory in memory. Reads within one test add to the same run, so a
 * later one can meet targets made by an earlier one. Messages are compared in full or in part from
 * captured standard error.
 */
#include <gtest/gtest.h>

#include "make/reader/classify.h"
#include "reader_fixture.h"

namespace kivo {
namespace {

using testing::Names;

class ReaderTest : public testing::ReaderFixture {};

TEST_F(ReaderTest, FirstSeparatorDecidesTheKindOfLine) {
    read(
        "p = c:\\x\n"
        "c:\\x.obj: c:\\x.c\n"
        "x = a:b\n"
        "t: x=1\n"
        "u:: v\n"
        "w;x: y\n");
    EXPECT_EQ(value("p"), "c:\\x");
    EXPECT_EQ(prereqs("c:\\x.obj"), Names{"c:\\x.c"});
    EXPECT_EQ(target("c:\\x.obj")->colons, RuleColons::single);
    EXPECT_EQ(value("x"), "a:b");
    EXPECT_EQ(prereqs("t"), Names{"x=1"});
    EXPECT_EQ(target("x=1")->colons, RuleColons::none);
    EXPECT_EQ(target("u")->colons, RuleColons::double_colon);
    EXPECT_EQ(prereqs("w;x"), Names{"y"});
}

// The + or : before '=' must not end up in the macro name, hence the checks that "A+" and "C:" do
// not exist. Appending to an undefined macro, as with D, just defines it.
TEST_F(ReaderTest, AssignmentOperatorsBelongToTheOperator) {
    read(
        "A=a\n"
        "A+=b\n"
        "B = one\n"
        "B += two\n"
        "C:=  c\n"
        "D +=d\n"
        "E =   spaced value  \n"
        "F G = h\n");
    EXPECT_EQ(value("A"), "ab");
    EXPECT_EQ(macro_find("A+"), nullptr);
    EXPECT_EQ(value("B"), "one two");
    EXPECT_EQ(value("C"), "c");
    EXPECT_EQ(macro_find("C:"), nullptr);
    EXPECT_EQ(value("D"), "d");
    EXPECT_EQ(value("E"), "spaced value");
    EXPECT_EQ(value("F"), "h");
    EXPECT_EQ(macro_find("A")->precedence, PREC_MAKEFILE);
    EXPECT_STREQ(macro_find("B")->where, "makefile");
    EXPECT_EQ(macro_find("B")->line, 4u);
}

// After "all: x" the indented CFLAGS line is a command, so the macro keeps -O. The line holding
// only a tab adds no command, and commands are stored with their macros unexpanded.
TEST_F(ReaderTest, IndentedLinesAreShellLinesOnlyAfterADependencyLine) {
    read(
        "CFLAGS = -O\n"
        "all: x\n"
        "\tCFLAGS = -g\n"
        "\t\n"
        "  cc $(CFLAGS)\n");
    EXPECT_EQ(value("CFLAGS"), "-O");
    EXPECT_EQ(commands("all"), (Names{"CFLAGS = -g", "cc $(CFLAGS)"}));

    // The macro line between them ends the rule, so the indented line has no target to belong to.
    std::string err = fatal_of([] { read("all: x\nY = 1\n\techo\n"); });
    EXPECT_EQ(err, "KIVO MAKE: makefile (line 3): Shell line without target.  Stop.\n");
}

TEST_F(ReaderTest, LineNumbersFollowPhysicalLines) {
    read(
        "a: \\\n"
        "   b c\n"
        "\techo one # note\n"
        "# comment\n"
        "\n"
        "\techo two\n");
    EXPECT_EQ(prereqs("a"), (Names{"b", "c"}));
    ShellLine* first = target("a")->commands;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->text, "echo one");
    EXPECT_EQ(first->line, 3u);
    EXPECT_STREQ(first->file, "makefile");
    EXPECT_EQ(first->next->line, 6u);

    std::string err = stderr_of([] {
        read(
            "x: \\\n  y\n"
            "x: z\n\techo\n");
    });
    EXPECT_EQ(err, "");
    // x already got a command from the read just before, so this second set is refused. That
    // earlier read was silent because its first rule for x had no commands.
    err = stderr_of([] { read("x:\n\techo again\n"); });
    EXPECT_EQ(err, "KIVO MAKE: makefile (line 2): Too many shell lines for `x' (warning).\n");
}

TEST_F(ReaderTest, NulBytesAreReportedWithTheirLineAndDropped) {
    using namespace std::string_literals;
    // The s suffix builds a string with a known length; a plain literal would end at the first
    // NUL. Two NULs in one line give a single warning, and the one inside the comment gives none.
    const std::string err = stderr_of([] { read("all:\n\techo a\0b \0c\n\techo d\n# \0 in a comment\n"s); });
    EXPECT_EQ(err, "KIVO MAKE: makefile (line 2): NUL byte dropped from the line (warning).\n");
    EXPECT_EQ(commands("all"), (Names{"echo ab c", "echo d"}));
}

TEST_F(ReaderTest, UnrecognizedLinesWarnOnlyUnderTrace) {
    EXPECT_EQ(stderr_of([] { read("just words\n"); }), "");
    shared_settings().debug_flags = DBG_TRACE;
    EXPECT_EQ(stderr_of([] { read("\n\njust words\n"); }),
              "KIVO MAKE: makefile (line 3): unrecognized line `just words' (warning).\n");
}

// Covers names with a backslash, in quotes and followed by extra words. The second include of
// rules.mak brings "echo r" again, but from_rules has commands by then and its list stays as it
// was.
TEST_F(ReaderTest, IncludesAreReadRelativeToTheIncludingFile) {
    write("dir/sub/rules.mak", "RULES = yes\nfrom_rules: ; echo r\n");
    write("dir/sub/other.mak", "OTHER = $(RULES)\n");
    std::string main = write("dir/makefile",
                             "!include sub\\rules.mak\n"
                             "\techo attached\n"
                             "! include \"sub/other.mak\" trailing\n"
                             "!INCLUDE sub\\rules.mak\n"
                             "AFTER = 1\n");
    EXPECT_EQ(read_makefile(main, true), MakefileRead::read);
    EXPECT_EQ(value("RULES"), "yes");
    EXPECT_EQ(value("OTHER"), "$(RULES)");
    EXPECT_EQ(value("AFTER"), "1");
    // Shell lines after an include attach to the last targets read.
    EXPECT_EQ(commands("from_rules"), (Names{"echo r", "echo attached"}));
    // The position keeps the backslash as written in the include line, joined to the directory of
    // the including file.
    EXPECT_EQ(macro_find("RULES")->where, dir + "/dir/sub\\rules.mak");
    EXPECT_EQ(macro_find("AFTER")->line, 5u);
    EXPECT_STREQ(macro_find("AFTER")->where, main.c_str());
    // Once the outermost file is done, no position is left for later messages to name.
    EXPECT_EQ(current_location().where, nullptr);
}

TEST_F(ReaderTest, MissingIncludeWarnsAndReadingGoesOn) {
    std::string main = write("makefile", "!include nothere.mak\nX = 1\n");
    std::string err = stderr_of([&] { read_makefile(main, true); });
    EXPECT_EQ(err, "KIVO MAKE: " + main + " (line 1): can't read makefile `" + dir + "/nothere.mak' (warning).\n");
    EXPECT_EQ(value("X"), "1");
}

// The file is found at every level, so only the nesting limit can end the reading.
TEST_F(ReaderTest, SelfIncludeStopsInsteadOfRecursingForever) {
    std::string main = write("loop.mak", "!include loop.mak\n");
    std::string err = fatal_of([&] { read_makefile(main, true); });
    EXPECT_NE(err.find("Include nesting too deep.  Max 64 levels.  Stop."), std::string::npos) << err;
}

TEST_F(ReaderTest, MakefileNamesTryTheMakExtension) {
    std::string prog = write("prog.mak", "P = 1\n");
    // Cuts the four characters of ".mak", so the reader has to add them again itself.
    std::string base = prog.substr(0, prog.size() - 4);
    EXPECT_EQ(read_makefile(base, true), MakefileRead::read);
    EXPECT_EQ(value("P"), "1");
    EXPECT_EQ(macro_find("P")->where, prog);

    // The second argument decides only whether a missing file is reported; the result is
    // not_opened either way.
    EXPECT_EQ(stderr_of([&] { EXPECT_EQ(read_makefile(dir + "/none", false), MakefileRead::not_opened); }), "");
    EXPECT_EQ(stderr_of([&] { EXPECT_EQ(read_makefile(dir + "/none", true), MakefileRead::not_opened); }),
              "KIVO MAKE: can't read makefile `" + dir + "/none' (warning).\n");
    // A name with an extension is not retried.
    write("x.y.mak", "Q = 1\n");
    EXPECT_EQ(read_makefile(dir + "/x.y", false), MakefileRead::not_opened);
}

// BUILTINS ends up naming inc.mak, the file opened last, and not make.ini. Once the flag is off,
// further reading leaves it alone.
TEST_F(ReaderTest, TheInitialisationFileDefinesBuiltins) {
    write("inc.mak", "I = 1\n");
    std::string ini = write("make.ini", "!include inc.mak\nINI = 1\n");
    target_table().reading_init_file = true;
    read_makefile(ini, true);
    EXPECT_EQ(value("BUILTINS"), dir + "/inc.mak");
    EXPECT_EQ(macro_find("BUILTINS")->precedence, PREC_INTERNAL);
    target_table().reading_init_file = false;
    read("X = 1\n");
    EXPECT_EQ(value("BUILTINS"), dir + "/inc.mak");
}

TEST_F(ReaderTest, ReadTracesUnderD) {
    make_state().options.debug_trace = true;
    shared_settings().debug_flags = DBG_READ;
    ::testing::internal::CaptureStdout();
    read("A = 1 # c\n\nall: \\\n  x\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "*** Read makefile ***\n"
              "  1: A = 1\n"
              "  2: \n"
              "  3: all: x\n"
              "*** Done makefile ***\n");
}

TEST_F(ReaderTest, ClassifierServesLinesGivenDirectly) {
    // There is no reader here to supply a position, so it is set by hand first; the command after
    // the ';' takes its file and line from it.
    current_location() = {"internal", 27};
    classify_line(".c.obj:;$(CC) $(CFLAGS) -c $<");
    Target* rule = target(".c.obj");
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(commands(rule), Names{"$(CC) $(CFLAGS) -c $<"});
    EXPECT_STREQ(rule->commands->file, "internal");
    EXPECT_EQ(rule->commands->line, 27u);
    // A suffix rule such as .c.obj must not become the target built by default.
    EXPECT_EQ(target_table().default_target, nullptr);
}

}  // namespace
}  // namespace kivo
