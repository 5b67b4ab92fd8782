/*
 * Checks how the words given for the project's sources become two lists, the sources and the
 * objects built from them. Words may be names, wildcards or exclusions, and where two sources
 * would make the same object the suffix order picks one. The fixture defines the built-in macros,
 * a test adds its own macros and files, and build() then sets up the extensions and fills the
 * lists held in global state. The tests compare both lists as text joined by blanks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gendep/builtins.h"
#include "gendep/extensions.h"
#include "gendep/source_lists.h"
#include "gendep/template_reader.h"
#include "gendep_fixture.h"

namespace kivo::gendep {
namespace {

// Starts each test with the built-in macros defined but the extensions not yet set up, so a test
// can still change macros or suffixes before it calls build().
class GendepSourceLists : public GendepFixture {
protected:
    void SetUp() override {
        GendepFixture::SetUp();
        define_gendep_builtins();
    }

    // Joins the names in the list's own order, so the comparisons check the order too. An empty
    // list gives an empty string.
    static std::string names(FileList& list) {
        std::string text;
        for (const FileItem& item : list) text += (text.empty() ? "" : " ") + std::string(item.written_name());
        return text;
    }
    static std::string srcs() { return names(file_lists().srcs); }
    static std::string objs() { return names(file_lists().objs); }

    // The extensions are set up here and not in SetUp(), since macros such as VPATH that a test
    // defines must already exist at that point.
    static void build(const std::vector<std::string>& words) {
        setup_extensions();
        build_source_lists(words);
    }
};

TEST_F(GendepSourceLists, OneObjectPerNameTheLaterSuffixWins) {
    // With ".exe .obj .c .asm .for", .asm beats .c and .for beats both, in
    // any order; an extension outside the list never displaces another.
    struct Case {
        std::vector<std::string> words;
        const char* srcs;
    };
    const std::vector<Case> cases = {
        {{"foo.c", "foo.asm"}, "foo.asm"},
        {{"foo.asm", "foo.c"}, "foo.asm"},
        {{"foo.for", "foo.c", "foo.asm"}, "foo.for"},
        {{"foo.c", "foo.for", "foo.asm"}, "foo.for"},
        {{"foo.cob", "foo.c"}, "foo.c"},
        {{"foo.c", "foo.cob"}, "foo.c"},
        {{"foo.cob", "foo.bas"}, "foo.cob"},
        {{"a/foo.c", "b/foo.c"}, "b/foo.c"},  // same extension: the later one
        {{"foo.c", "foo.c"}, "foo.c"},
        {{"foo.y", "foo.c"}, "foo.c foo.y"},  // .y has no object
    };
    for (const Case& c : cases) {
        // Drops the lists and macros of the previous case. SetUp() runs once per test and not per
        // case, so the built-ins have to be defined again.
        run.fresh();
        define_gendep_builtins();
        build(c.words);
        EXPECT_EQ(srcs(), c.srcs) << c.words[0] << " " << c.words[1];
    }
}

TEST_F(GendepSourceLists, TheSuffixListDecidesThePriority) {
    // Without this the built-in order would remain beside the new one. With ".for .asm .c" the
    // last suffix is the strongest: x.c beats x.for, and y.asm beats y.for.
    gendep_state().suffixes.clear();
    apply_suffixes(".for .asm .c");
    build({"x.c", "x.for", "y.for", "y.asm"});
    EXPECT_EQ(srcs(), "x.c y.asm");
}

TEST_F(GendepSourceLists, ObjectsAreBareNamesWithTheBuildExtension) {
    make_directory("sub");
    write("sub/Main.C", "");
    write("p.pas", "");
    write("g.y", "");
    write("notes.txt", "");
    // A name that does not exist is still listed if its suffix is a source's, as gone.c shows. An
    // existing notes.txt and the header gone.h are dropped. Main.C is listed in lower case, and
    // g.y adds a source but no object.
    build({"sub/*.c", "*.pas", "g.y", "notes.txt", "gone.c", "gone.h"});
    EXPECT_EQ(srcs(), "g.y gone.c p.pas sub/main.c");
    EXPECT_EQ(objs(), "gone.obj main.obj p.tpu");
    // The object has lost the directory, so its link to the source is what still leads to
    // sub/main.c.
    EXPECT_EQ(file_lists().objs.find("main.obj")->source->name, "sub/main.c");
    // The flag marks suffixes that have a source in the list; gone.h was named but not listed, so
    // ".h" stays unmarked.
    EXPECT_TRUE(find_extension(".pas")->flags & EXT_LISTED);
    EXPECT_FALSE(find_extension(".h")->flags & EXT_LISTED);
}

TEST_F(GendepSourceLists, VpathSourcesAreListedByBareName) {
    make_directory("src");
    make_directory("other");
    write("src/a.c", "");
    write("other/b.c", "");
    macro_define("VPATH", std::string("src"), MF_NONE, PREC_MAKEFILE);
    // Being on VPATH is enough to lose the directory; src/planned.c does not even exist. "other"
    // is not on VPATH, so its source keeps the directory while the object is bare either way.
    build({"src/*.c", "other/b.c", "src/planned.c"});
    EXPECT_EQ(srcs(), "a.c other/b.c planned.c");
    EXPECT_EQ(objs(), "a.obj b.obj planned.obj");
}

TEST_F(GendepSourceLists, ExclusionsComeAfterAllAdditions) {
    make_directory("src");
    write("a.c", "");
    write("b.c", "");
    write("test1.c", "");
    write("src/c.c", "");
    macro_define("VPATH", std::string("src"), MF_NONE, PREC_MAKEFILE);
    // "^test?.c" stands before the "*.c" that adds test1.c and still removes it. "^src/c.c"
    // removes the source listed as plain c.c, and "^B.C" matches b.c without regard to case.
    build({"^test?.c", "*.c", "src/c.c", "^src/c.c", "^B.C", "^nothing*.c"});
    EXPECT_EQ(srcs(), "a.c");
}

TEST_F(GendepSourceLists, AWildcardThatMatchesNothingIsWarned) {
    write("x.h", "");
    ::testing::internal::CaptureStderr();
    // "*.h" does match a file, so it brings no warning even though a header never reaches the
    // source list.
    build({"*.for", "*.h"});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "KIVO GENDEP: no project source files match *.for.\n");
    EXPECT_EQ(srcs(), "");
}

TEST_F(GendepSourceLists, WithoutWordsEverySourceOfTheCurrentDirectory) {
    build({});
    EXPECT_EQ(srcs(), "");
    write("Prog.C", "");
    write("prog.asm", "");
    write("util.for", "");
    write("x.h", "");
    write("makefile", "");
    make_directory("dir.c");
    // Resets the program state but not the directory, so the second build sees the files just
    // written.
    run.fresh();
    define_gendep_builtins();
    build({});
    // Prog.C and prog.asm compete for prog.obj and ".asm" wins. The header, the makefile and the
    // directory named dir.c are passed over.
    EXPECT_EQ(srcs(), "prog.asm util.for");
    EXPECT_EQ(objs(), "prog.obj util.obj");
}

TEST_F(GendepSourceLists, VerboseProgress) {
    gendep_options().verbose = true;
    // An empty suffix list is what brings up the "none!" line of the report.
    gendep_state().suffixes.clear();
    ::testing::internal::CaptureStdout();
    build({"a.c"});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "\n.SUFFIXES used for priority of source extension:\n\t none!\n\n"
              "Building SRCS list ... done\n\n");
}

}  // namespace
}  // namespace kivo::gendep
