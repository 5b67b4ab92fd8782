/*
 * Checks how include lines are followed from a source into its headers. scan_lines returns a list
 * of dependency nodes, newest include first, with nested includes as children. Each file is
 * searched along directories expanded from header_path, where the @ macro stands for the file
 * being scanned, so the same include name can lead to different headers. The tests set the shared
 * scan state by hand and check that nested scans neither disturb it nor reuse a list that belongs
 * to another file.
 */
#include <gtest/gtest.h>

#include <string>

#include "gendep/at_macro.h"
#include "gendep/extensions.h"
#include "gendep/scan.h"
#include "gendep_fixture.h"

namespace kivo::gendep {
namespace {

using GendepScan = GendepFixture;

TEST_F(GendepScan, HeaderListFollowsTheScannedFileAndStopsAtTwenty) {
    // Directories after the bar are marked as system ones. The path names 22 directories, the
    // file's own and d1 to d21, so with a limit of 20 the last one kept is d19.
    std::string path = "$(@,D) |";
    for (int i = 1; i <= 21; ++i) path += " d" + std::to_string(i);
    scan_state().header_path = path;
    ScopedAtValue at("src\\x.c");
    build_header_list();
    const SearchList& dirs = header_dirs();
    ASSERT_EQ(dirs.size(), HEADER_DIRS_MAX);
    EXPECT_EQ(dirs[0].path, "src/");
    EXPECT_FALSE(dirs[0].system);
    EXPECT_EQ(dirs[1].path, "d1/");
    EXPECT_TRUE(dirs[1].system);
    EXPECT_EQ(dirs[19].path, "d19/");

    // An empty path must clear the list and not leave the previous one in force.
    scan_state().header_path.clear();
    build_header_list();
    EXPECT_TRUE(header_dirs().empty());
}

TEST_F(GendepScan, VpathHeadersAreWrittenByName) {
    make_directory("inc");
    write("inc/v.h", "");
    write("main.c", "#include \"v.h\"\n#include \"./v.h\"\n");
    macro_define("VPATH", std::string("inc"), MF_NONE, PREC_MAKEFILE);
    setup_extensions();
    scan_state().kind = ScanKind::c;
    scan_state().header_path = ". inc";
    DependencyNode* deps = scan_lines("main.c");
    ASSERT_NE(deps, nullptr);
    EXPECT_EQ(deps->item->name, "inc/v.h");
    ASSERT_NE(deps->next, nullptr);  // ./v.h is looked for along the list too
    // Each include line gets a node of its own, but both nodes share the one item of the header.
    EXPECT_EQ(deps->next->item, deps->item);
    FileItem* listed = file_lists().hdrs.find("inc/v.h");
    ASSERT_NE(listed, nullptr);
    // The item is found by its full path, while the written form drops inc/ because that directory
    // comes from VPATH.
    EXPECT_EQ(listed->written_name(), "v.h");
    EXPECT_EQ(file_lists().scanned_headers.find("inc/v.h")->written_name(), "v.h");
}

TEST_F(GendepScan, StateIsBackAfterANestedScan) {
    write("a.c", "#include \"sub/b.h\"\n");
    make_directory("sub");
    write("sub/b.h", "#include \"c.h\"\n");
    write("sub/c.h", "");
    ScanState& state = scan_state();
    state.kind = ScanKind::c;
    state.header_path = "$(@,D)";
    // These values, like the @ value below, only mark the outer state, so that a scan that fails
    // to restore it is noticed.
    state.file = "outer";
    state.line = 7;
    ScopedAtValue at("before");
    DependencyNode* deps = scan_lines("a.c");
    ASSERT_NE(deps, nullptr);
    ASSERT_NE(deps->children, nullptr);
    // c.h is found in sub because header_path is expanded again for sub/b.h, whose directory is
    // sub.
    EXPECT_EQ(deps->children->item->name, "sub/c.h");
    EXPECT_EQ(state.file, "outer");
    EXPECT_EQ(state.line, 7u);
    EXPECT_EQ(state.level, 0u);
    EXPECT_EQ(*macro_find("@")->value, "before");
}

TEST_F(GendepScan, ANameLeadsToTheHeaderOfEachSearchList) {
    // The same include name along the lists of two directories, and again
    // in the first file once the nested scan is over.
    make_directory("sub");
    write("b.c", "#include \"c.h\"\n#include \"sub/a.h\"\n#include \"c.h\"\n");
    write("sub/a.h", "#include \"c.h\"\n");
    write("c.h", "");
    write("sub/c.h", "");
    ScanState& state = scan_state();
    state.kind = ScanKind::c;
    state.header_path = "$(@,D)";
    DependencyNode* deps = scan_lines("b.c");  // newest include first
    ASSERT_NE(deps, nullptr);
    EXPECT_EQ(deps->item->name, "c.h");
    ASSERT_NE(deps->next, nullptr);
    EXPECT_EQ(deps->next->item->name, "sub/a.h");
    ASSERT_NE(deps->next->children, nullptr);
    // Inside sub/a.h the same name leads to sub/c.h, since that scan searches sub.
    EXPECT_EQ(deps->next->children->item->name, "sub/c.h");
    ASSERT_NE(deps->next->next, nullptr);
    // The first and third includes share the item for c.h: the nested scan's answer for that name
    // must not carry over to the outer file.
    EXPECT_EQ(deps->next->next->item, deps->item);
    EXPECT_NE(file_lists().exthdrs.find("sub/c.h"), nullptr);
}

TEST_F(GendepScan, AHeaderPathUsingMoreOfTheFileThanItsDirectoryFollowsEachFile) {
    // Two files of one directory whose header path names a directory by
    // each file's base name: neither may get the other's list.
    for (const char* base : {"a", "b"}) {
        make_directory(base);
        write(std::string(base) + "/x.h", "");
        write(std::string(base) + ".c", "#include \"x.h\"\n");
    }
    ScanState& state = scan_state();
    state.kind = ScanKind::c;
    // Both files share a directory but expand the base name differently. A list remembered by
    // directory alone would send b.c to a/x.h.
    state.header_path = "$(@,D) $(@,B)";
    DependencyNode* a = scan_lines("a.c");
    DependencyNode* b = scan_lines("b.c");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->item->name, "a/x.h");
    EXPECT_EQ(b->item->name, "b/x.h");
}

}  // namespace
}  // namespace kivo::gendep
