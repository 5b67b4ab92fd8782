/*
 * Checks how gendep writes a makefile: the text of one definition, the list macros, the template
 * with its definitions rewritten, the dependency lines, and finally the file itself. Most tests
 * compare text built from the macro table and file lists. The last three need the real disk: the
 * template's copy must be held in the state, and makefile_identity set or reset, before
 * write_makefile runs, since the identity tells an existing makefile to replace from a new one to
 * create.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <string>

#include "gendep/list_macros.h"
#include "gendep/makefile_writer.h"
#include "gendep_fixture.h"
#include "platform/exclusive_file.h"
#include "support/faulty_file_system.h"

namespace kivo::gendep {
using namespace kivo::testing;
namespace {

using GendepWriter = GendepDiskFixture;

// Builds a macro outside the macro table, so that definition_text can be tried without precedence
// playing a part.
Macro plain(const char* name, const char* value) {
    Macro m;
    m.name = name;
    m.value = value;
    return m;
}

TEST_F(GendepWriter, DefinitionsPutTheEqualsSignInColumnSixteen) {
    const struct {
        const char* name;
        const char* line;
    } cases[] = {
        {"A", "A\t\t= v\n"},
        {"ABCDEFG", "ABCDEFG\t\t= v\n"},
        {"ABCDEFGH", "ABCDEFGH\t= v\n"},
        {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO\t= v\n"},
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP= v\n"},
    };
    // Tab stops are eight columns apart: a name of up to 7 characters needs two tabs to reach
    // column 16, one of 8 to 15 needs one, and one of 16 needs none.
    for (const auto& c : cases) EXPECT_EQ(definition_text(plain(c.name, "v")), c.line) << c.name;
    Macro no_value;
    no_value.name = "X";
    // A macro without a value keeps the space after the equals sign, unlike the empty list HDRS in
    // the next test.
    EXPECT_EQ(definition_text(no_value), "X\t\t= \n");
}

TEST_F(GendepWriter, ListsWrapBeforeColumnSeventySix) {
    for (int i = 0; i < 7; ++i) file_lists().srcs.insert("file" + std::to_string(i) + "a.cxx");
    file_lists().srcs.insert("sub/vpath.c")->flags = FI_NAME_ONLY;
    define_list_macros();
    const Macro* srcs = macro_find("SRCS");
    ASSERT_NE(srcs, nullptr);
    // The first name starts at column 18. Five names of 10 characters with four spaces between
    // them end at column 72; a sixth would end at 83, so the line breaks before it.
    EXPECT_EQ(definition_text(*srcs),
              "SRCS\t\t= file0a.cxx file1a.cxx file2a.cxx file3a.cxx file4a.cxx \\\n"
              "\t\t  file5a.cxx file6a.cxx vpath.c\n");
    // The value itself stays on one line; the breaks are added only when the definition is
    // written.
    EXPECT_EQ(*srcs->value, "file0a.cxx file1a.cxx file2a.cxx file3a.cxx file4a.cxx file5a.cxx file6a.cxx vpath.c");
    EXPECT_EQ(definition_text(*macro_find("HDRS")), "HDRS\t\t=\n");
}

TEST_F(GendepWriter, HeaderListsAreLeftAloneWithoutDependencies) {
    gendep_options().dependency_mode = DEP_NONE;
    // The header macros must stay undefined here and not become empty, because an empty list macro
    // does replace the template's line, as SRCS shows in the next test.
    define_list_macros();
    EXPECT_NE(macro_find("SRCS"), nullptr);
    EXPECT_EQ(macro_find("HDRS"), nullptr);
    EXPECT_EQ(macro_find("EXTHDRS"), nullptr);
}

TEST_F(GendepWriter, OnlyMacrosAboveTheTemplatesPrecedenceAreRewritten) {
    define_list_macros();
    macro_define("CMD", std::string("cmd"), MF_NONE, PREC_COMMAND_LINE);
    macro_define("MK", std::string("mk"), MF_NONE, PREC_MAKEFILE);
    macro_define("DEST", std::string("bin"), MF_NONE, PREC_INTERNAL);
    // The first SRCS is replaced together with its continuation and comment. Lines that only look
    // like definitions of a known macro have to survive: += and :=, a directive, a rule, a command
    // after a tab, and a definition in a branch that is not taken.
    const std::string copy =
        "SRCS = a.c \\\n  b.c # old\n"
        "SRCS += c.c\n"
        "SRCS := $(SRCS)\n"
        "CMD = old\n"
        "MK = old\n"
        " DEST = old\n"
        "!include x=y\n"
        "all: SRCS=1\n"
        "\tDEST = shell\n"
        "!if 0\n"
        "DEST = untaken\n"
        "!endif\n";
    EXPECT_EQ(rewritten_template(copy),
              "SRCS\t\t=\n"
              "SRCS += c.c\n"
              "SRCS := $(SRCS)\n"
              "CMD = old\n"
              "MK = old\n"
              "DEST\t\t= bin\n"
              "!include x=y\n"
              "all: SRCS=1\n"
              "\tDEST = shell\n"
              "!if 0\n"
              "DEST = untaken\n"
              "!endif\n");
    gendep_options().macro_replace = true;
    // With macro_replace, a command-line macro is written into the template too; without it, CMD =
    // old stayed above.
    EXPECT_EQ(rewritten_template("CMD = old\n"), "CMD\t\t= cmd\n");
}

// A node of an include tree with an item of its own (two items may have
// names that differ only in case, as a header of HDRS and one of EXTHDRS).
std::deque<FileItem> items;
// Nodes keep plain pointers to their items, so the items live in a deque, where appending does not
// move the earlier ones.
DependencyNode* node(const char* header, DependencyNode* next = nullptr, DependencyNode* children = nullptr) {
    DependencyNode* n = file_lists().new_node();
    n->item = &items.emplace_back();
    n->item->name = header;
    n->next = next;
    n->children = children;
    return n;
}

// ab.obj includes x.h (which includes y.h), then X.H again.
void two_spellings_of_one_header() {
    DependencyNode* y = node("y.h");
    DependencyNode* upper = node("X.H");
    file_lists().objs.insert("ab.obj")->deps = node("x.h", upper, y);
}

TEST_F(GendepWriter, DependencyLinesHoldEachHeaderOnceInNameOrder) {
    two_spellings_of_one_header();
    file_lists().objs.insert("abc.obj")->deps = node("x.h");
    file_lists().objs.insert("zz.obj");  // nothing included
    // Ignoring case, X.H repeats x.h and the spelling met first is kept. Names start at column 9
    // either way: ab.obj: is 7 characters and needs a tab, abc.obj: is 8 and needs only the space.
    // zz.obj has no headers and so no line.
    EXPECT_EQ(dependency_lines(), "ab.obj:\t x.h y.h\n\nabc.obj: x.h\n\n");

    run.fresh();
    shared_settings().ignore_case = false;
    // The fresh run emptied the file lists, so the tree is built again.
    two_spellings_of_one_header();
    // With case significant both spellings are listed, X (0x58) before x (0x78).
    EXPECT_EQ(dependency_lines(), "ab.obj:\t X.H x.h y.h\n");
}

TEST_F(GendepWriter, DependencyLinesWrapWithOneTab) {
    DependencyNode* first = nullptr;
    // Built from the last node to the first, since each node needs its successor.
    for (int i = 7; i >= 0; --i) first = node(("head" + std::to_string(i) + "er.h").c_str(), first);
    file_lists().objs.insert("m.obj")->deps = first;
    // Six names of 9 characters from column 9 end at column 68; a seventh would end at 78.
    EXPECT_EQ(dependency_lines(),
              "m.obj:\t head0er.h head1er.h head2er.h head3er.h head4er.h head5er.h \\\n"
              "\t head6er.h head7er.h\n");
}

TEST_F(GendepWriter, SharedIncludeTreesAreWalkedWhole) {
    // Two headers share the include list of common.h, as reused scans do.
    DependencyNode* common = node("common.h", nullptr, node("deep.h"));
    DependencyNode* a = node("a.h", nullptr, common);
    DependencyNode* b = node("b.h", nullptr, common);
    a->next = b;
    file_lists().objs.insert("m.obj")->deps = a;
    // common.h and deep.h are reached through both a.h and b.h but are listed once.
    EXPECT_EQ(dependency_lines(), "m.obj:\t a.h b.h common.h deep.h\n");
}

TEST_F(GendepWriter, MoreThan8063NamesAreWarnedAndDropped) {
    // A dropped name met again is not warned again.
    DependencyNode* first = node("h108064.h");
    // The loop makes 8065 distinct names, h100000.h to h108064.h, and the node above repeats the
    // last. The first 8063 fit, so h108063.h and h108064.h give one warning each and the repeat
    // gives none. Starting at 100000 keeps the digits equal in number, so name order is number
    // order.
    for (int i = 8064; i >= 0; --i) first = node(("h" + std::to_string(100000 + i) + ".h").c_str(), first);
    file_lists().objs.insert("m.obj")->deps = first;
    ::testing::internal::CaptureStderr();
    std::string lines = dependency_lines();
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors,
              "KIVO GENDEP: dependencies overflow.  Max 8064.\n"
              "KIVO GENDEP: dependencies overflow.  Max 8064.\n");
    EXPECT_NE(lines.find(" h100000.h"), std::string::npos);
    EXPECT_NE(lines.find(" h108062.h"), std::string::npos);
    EXPECT_EQ(lines.find(" h108063.h"), std::string::npos);
}

// The template's copy as gendep holds it: made exclusively, kept open.
void hold_copy(std::string_view text) {
    TempFileResult made = create_exclusive_file("mfcopy");
    ASSERT_TRUE(made.file && made.file->write(text));
    gendep_state().temp_copy = std::move(made.file);
}

TEST_F(GendepWriter, AnExistingMakefileIsReplacedWholeWithItsMode) {
    write("makefile", "SRCS = old.c\nold: stuff\n");
    ::chmod("makefile", 0640);
    hold_copy("SRCS = old.c\nold: stuff\n");
    gendep_options().makefile_name = "makefile";
    // An identity recorded beforehand makes write_makefile replace this file instead of creating
    // one.
    gendep_state().makefile_identity = identity_of("makefile");
    define_list_macros();
    write_makefile();
    EXPECT_EQ(read("makefile"), "SRCS\t\t=\nold: stuff\n");
    struct stat st;
    ASSERT_EQ(::stat("makefile", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No temporary file from the replacement is left; mfcopy is the template's copy, which is
    // still held.
    EXPECT_EQ(listing(), "makefile\nmfcopy\n");
}

TEST_F(GendepWriter, AFailedWriteLeavesTheOldMakefileAndNoStrayFiles) {
    write("makefile", "SRCS = old.c\n");
    hold_copy("SRCS = old.c\n");
    gendep_options().makefile_name = "makefile";
    gendep_state().makefile_identity = identity_of("makefile");
    define_list_macros();
    // The disk fills up after a few bytes.
    FaultyFileSystem failing(host_file_system());
    // Four bytes are fewer than the new text needs, so the write starts and then fails partway.
    failing.disk_space = 4;
    ::testing::internal::CaptureStderr();
    try {
        // Inside the test an exit arrives as a ProcessExit exception, which leaves the test
        // running to inspect the files.
        write_makefile();
        ADD_FAILURE() << "the write did not fail";
    } catch (const ProcessExit& e) {
        EXPECT_EQ(e.code, 1);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "makefile: No space left on device\nKIVO GENDEP: can't write `makefile'.\n");
    EXPECT_EQ(read("makefile"), "SRCS = old.c\n");
    EXPECT_EQ(listing(), "makefile\n");  // the copy is removed too

    // A new makefile that cannot be written completely is not left half-made.
    hold_copy("SRCS = old.c\n");
    gendep_options().makefile_name = "new.mak";
    // No identity means that the makefile did not exist at the start. The disk is still full, so
    // neither new.mak nor the copy may remain.
    gendep_state().makefile_identity.reset();
    ::testing::internal::CaptureStderr();
    EXPECT_THROW(write_makefile(), ProcessExit);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(listing(), "makefile\n");
}

// A makefile that did not exist at the start is created exclusively: a
// link put under its name meanwhile is not written through.
TEST_F(GendepWriter, ANewMakefileIsNeverWrittenThroughALinkPlantedMeanwhile) {
    write("victim", "keep\n");
    ASSERT_EQ(::symlink("victim", "new.mak"), 0);
    hold_copy("SRCS = old.c\n");
    gendep_options().makefile_name = "new.mak";
    gendep_state().makefile_identity.reset();
    ::testing::internal::CaptureStderr();
    // Exclusive creation fails when the name exists, even as a link, so the run ends before
    // anything reaches victim.
    EXPECT_THROW(write_makefile(), ProcessExit);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("File `new.mak' can't be opened with mode `w'"),
              std::string::npos);
    EXPECT_EQ(read("victim"), "keep\n");
}

}  // namespace
}  // namespace kivo::gendep
