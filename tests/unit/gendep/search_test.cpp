/*
 * Checks how header and source names are resolved: path strings are cleaned, search directories
 * are built from them, and a name is looked up along a list with an answer that tells in which
 * kind of place it was found. The later tests check the extension records that steer this, giving
 * the type, the build extension and the header macros for a suffix. Macros are the input for most
 * of it, so a test defines them first, then calls setup_extensions(), and only then asks for
 * directories or records. The lookup test works with real files, the others with strings and
 * macros alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "gendep/builtins.h"
#include "gendep/extensions.h"
#include "gendep/search.h"
#include "gendep_fixture.h"

namespace kivo::gendep {
namespace {

using GendepSearch = GendepFixture;

// Pins both what is folded and what is left alone. In "a/b/../../c.h" each ".." removes one
// directory, leaving "c.h"; in "../x/../y.h" only "x/.." goes, because a ".." has no directory of
// its own to cancel.
TEST_F(GendepSearch, CanonicalPath) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"a//b///c.h", "a/b/c.h"},
        {"./a/./b.h", "a/b.h"},
        {"a/b/../c.h", "a/c.h"},
        {"a/b/../../c.h", "c.h"},
        {"../x/../y.h", "../y.h"},  // a leading ".." stays
        {"../../y.h", "../../y.h"},
        {"a./../y.h", "a./../y.h"},          // the part before ends in "."
        {"/../x.h", "/../x.h"},              // nothing before it but the root
        {"c:a\\..\\b\\.\\x.h", "c:b\\x.h"},  // drive kept, written with `\`
        {"dir/", "dir/"},
        {"a/..", "a/.."},                                // not followed by a separator
        {"VeryLongName.header", "VeryLongName.header"},  // no 8-character cut here
    };
    for (const Case& c : cases) {
        // canonical_path() edits its argument in place, so each case works on its own copy and the
        // literal stays available for the failure message.
        std::string path = c.in;
        canonical_path(path);
        EXPECT_EQ(path, c.out) << c.in;
    }
}

// File names end up with "/" throughout. A directory keeps "\" only when it was written with
// nothing else: one "/" in "..\inc/sys" turns the whole path to "/". Doubled separators shrink to
// one in both functions.
TEST_F(GendepSearch, SeparatorsOfNamesBecomeTheHostsAndDirectoriesKeepTheirs) {
    EXPECT_EQ(normalise_separators("..\\\\inc\\x.h"), "../inc/x.h");
    EXPECT_EQ(normalise_separators("..\\inc/sys\\x.h"), "../inc/sys/x.h");
    EXPECT_EQ(normalise_separators("sub\\x.h"), "sub/x.h");
    EXPECT_EQ(normalise_directory_separators("..\\\\inc\\sys"), "..\\inc\\sys");
    EXPECT_EQ(normalise_directory_separators("..\\inc/sys"), "../inc/sys");
    // The separator added at the end follows the ones already in the path, and "/" is used when
    // there are none. A bare drive gets none, since "c:\" would mean the root and not the drive's
    // current directory.
    EXPECT_EQ(make_search_dir("..\\inc").path, "..\\inc\\");
    EXPECT_EQ(make_search_dir("inc").path, "inc/");
    EXPECT_EQ(make_search_dir("c:").path, "c:");
}

// On the real disk: the host's matching without case is part of it.
using GendepSearchOnDisk = GendepDiskFixture;

TEST_F(GendepSearchOnDisk, FindAlongTellsWhereTheFileWas) {
    make_directory("inc");
    make_directory("sys");
    // A directory with a header's name, so that a lookup testing only for existence would wrongly
    // succeed.
    make_directory("dir.h");
    write("here.h", "");
    write("inc/there.h", "");
    write("sys/std.h", "");
    write("sys/here.h", "");
    macro_define("VPATH", std::string("inc"), MF_NONE, PREC_MAKEFILE);
    setup_extensions();
    // The order is the search order. The third argument marks "sys" as a system directory, which
    // decides between system_skipped and elsewhere below.
    SearchList dirs{make_search_dir("."), make_search_dir("inc"), make_search_dir("sys", true)};

    std::string out;
    EXPECT_EQ(find_along(out, "here.h", dirs), Found::here);
    EXPECT_EQ(out, "here.h");
    EXPECT_EQ(find_along(out, "HERE.H", dirs), Found::here);  // the host matches without case
    EXPECT_EQ(find_along(out, "there.h", dirs), Found::on_vpath);
    EXPECT_EQ(out, "inc/there.h");
    EXPECT_EQ(find_along(out, "inc\\there.h", dirs), Found::on_vpath);  // a DOS-style name
    EXPECT_EQ(out, "inc/there.h");
    EXPECT_EQ(find_along(out, "std.h", dirs), Found::system_skipped);
    // The last argument is the index to start from. Starting at 1 passes over "." and its here.h,
    // "inc" has none, and so the copy in "sys" is the one met.
    EXPECT_EQ(find_along(out, "here.h", dirs, 1), Found::system_skipped);
    EXPECT_EQ(find_along(out, "dir.h", dirs), Found::none);  // directories are not files
    EXPECT_EQ(find_along(out, "none.h", dirs), Found::none);

    // With system dependencies wanted, the same lookup that was skipped above now yields a path.
    gendep_options().dependency_mode = DEP_SYSTEM;
    EXPECT_EQ(find_along(out, "std.h", dirs), Found::elsewhere);
    EXPECT_EQ(out, "sys/std.h");
    // Reaches inc/there.h by leaving the scratch directory and entering it again. The result is
    // elsewhere and not on_vpath, so this spelling does not count as a VPATH hit.
    EXPECT_EQ(find_along(out, "../" + std::filesystem::path(dir).filename().string() + "/inc/there.h", dirs),
              Found::elsewhere);

    // An absolute name is only checked, never searched.
    EXPECT_EQ(find_file(out, dir + "/inc/there.h", dirs), Found::elsewhere);
    EXPECT_EQ(out, dir + "/inc/there.h");
    EXPECT_EQ(find_file(out, "/there.h", dirs), Found::none);
    // The same base name without the leading slash goes through the list again and is found in
    // "inc".
    EXPECT_EQ(find_file(out, "there.h", dirs), Found::on_vpath);
}

TEST_F(GendepSearch, VpathListsStartWithTheCurrentDirectory) {
    // Both ";" and blanks separate entries. The last entry is cleaned as well: ".\c\..\d\e"
    // becomes "d\e" and keeps its backslashes, also for the one added at the end.
    macro_define("VPATH", std::string("a;b .\\c\\..\\d\\e"), MF_NONE, PREC_MAKEFILE);
    // The "." here must not give a second "./", since the current directory already heads the
    // list.
    macro_define("VPATH.c", std::string(". src"), MF_NONE, PREC_MAKEFILE);
    macro_define("VPATH.h", std::string(""), MF_NONE, PREC_MAKEFILE);
    setup_extensions();
    auto paths = [](const SearchList& list) {
        std::string text;
        for (const SearchDir& d : list) text += d.path + " ";
        return text;
    };
    EXPECT_EQ(paths(vpath_dirs_for("x.asm")), "./ a/ b/ d\\e\\ ");
    // The suffix is matched without case, so "x.C" takes the list of VPATH.c. That list replaces
    // the general one: neither a/ nor b/ appears.
    EXPECT_EQ(paths(vpath_dirs_for("x.C")), "./ src/ ");
    EXPECT_EQ(paths(vpath_dirs_for("x.h")), "./ a/ b/ d\\e\\ ");  // an empty list makes none

    // Membership uses the list of the file's own suffix. "a/x.c" fails because VPATH.c names only
    // src, while "a/x.obj" has no list of its own and falls back to VPATH. A bare name does not
    // count, although "./" heads the list.
    EXPECT_TRUE(on_vpath("src/x.c"));
    EXPECT_TRUE(on_vpath("SRC\\x.c"));
    EXPECT_FALSE(on_vpath("a/x.c"));
    EXPECT_TRUE(on_vpath("a/x.obj"));
    EXPECT_FALSE(on_vpath("x.c"));
}

TEST_F(GendepSearch, ExtensionRecordsFromTheBuiltIns) {
    // setup_extensions() has to come last, because it builds the records from the macros that the
    // two calls before it define.
    define_gendep_builtins();
    define_c_header_path();
    setup_extensions();
    struct Case {
        const char* ext;
        std::uint16_t type;
        const char* build;
        bool c;
    };
    const Case cases[] = {
        {".c", EXT_TYPE_SOURCE, ".obj", true},     {".cxx", EXT_TYPE_SOURCE, ".obj", true},
        {".y", EXT_TYPE_SOURCE, nullptr, true},    {".pas", EXT_TYPE_SOURCE, ".tpu", false},
        {".for", EXT_TYPE_SOURCE, ".obj", false},  {".h", EXT_TYPE_HEADER, nullptr, false},
        {".INC", EXT_TYPE_HEADER, nullptr, false},
    };
    for (const Case& c : cases) {
        const ExtensionRecord* r = find_extension(c.ext);
        // Must be an ASSERT: the lines below dereference the record.
        ASSERT_NE(r, nullptr) << c.ext;
        EXPECT_EQ(r->type, c.type) << c.ext;
        // "-" stands for no build extension on both sides, so that a null pointer is never read
        // and a mismatch still prints clearly.
        EXPECT_EQ(r->build ? r->build->ext : "-", c.build ? c.build : "-") << c.ext;
        EXPECT_EQ((r->flags & EXT_C) != 0, c.c) << c.ext;
    }
    // The header macros are stored as unexpanded references, and related suffixes share one: ".f"
    // refers to the macro of ".for", ".cxx" to that of ".c". A suffix without a pattern holds
    // nullopt, not an empty string.
    EXPECT_EQ(find_extension(".f")->header_pattern, "$(.HDR.for)");
    EXPECT_EQ(find_extension(".cxx")->header_path, "$(.HDRPATH.c)");
    EXPECT_EQ(find_extension(".c")->header_pattern, std::nullopt);
}

TEST_F(GendepSearch, ASecondBuildExtensionIsWarnedAndTheFirstStays) {
    // Both macros claim ".c" as a source, while ".asm" appears in one only and so causes no
    // warning.
    macro_define(".BUILD.obj", std::string(".c .asm"), MF_NONE, PREC_MAKEFILE);
    macro_define(".BUILD.o", std::string(".c"), MF_NONE, PREC_MAKEFILE);
    ::testing::internal::CaptureStderr();
    setup_extensions();
    std::string errors = ::testing::internal::GetCapturedStderr();
    // Which one came first follows the table's bucket order.
    const std::string first = find_extension(".c")->build->ext;
    // The expected message is built from the winner actually found, which keeps the test
    // independent of the table's order.
    const std::string second = first == ".obj" ? ".o" : ".obj";
    EXPECT_EQ(errors, "KIVO GENDEP: source suffix `.c' in .BUILD" + first + " and .BUILD" + second + ".\n");
}

TEST_F(GendepSearch, GendepSuffixWords) {
    // Each word is a suffix, a colon, a type letter (s, h or o) and, for sources and headers, a
    // language letter. ".x:sZ" has an unknown language and still becomes a source, only without
    // header macros; ".q:q" and ".r:" have no usable type and make no record.
    macro_define("GENDEP_SUFFIX", std::string(".cc:sC .hh:hC .o:o .s:sA .p:sP .ff:sF .x:sZ bad .q:q .r:"), MF_NONE,
                 PREC_MAKEFILE);
    macro_define(".HDR.ff", std::string("mine"), MF_NONE, PREC_MAKEFILE);
    setup_extensions();
    const ExtensionRecord* cc = find_extension(".cc");
    ASSERT_NE(cc, nullptr);
    EXPECT_EQ(cc->type, EXT_TYPE_SOURCE);
    EXPECT_TRUE(cc->flags & EXT_C);
    EXPECT_EQ(cc->header_path, "$(.HDRPATH.c)");
    // The object suffix comes from ".o:o", which stands after ".cc:sC" in the list, so a source
    // may precede the object suffix it builds to.
    EXPECT_EQ(cc->build->ext, ".o");
    EXPECT_EQ(find_extension(".hh")->type, EXT_TYPE_HEADER);
    EXPECT_EQ(find_extension(".hh")->build, nullptr);  // headers get no object
    EXPECT_EQ(find_extension(".s")->header_pattern, "$(.HDR.asm)");
    EXPECT_EQ(find_extension(".p")->header_path, "$(.HDRPATH.pas)");
    EXPECT_EQ(find_extension(".ff")->header_pattern, "mine");  // a later .HDR macro replaces it
    EXPECT_EQ(find_extension(".x")->header_pattern, std::nullopt);
    EXPECT_EQ(find_extension(".x")->build->ext, ".o");
    EXPECT_EQ(find_extension(".q"), nullptr);
    EXPECT_EQ(find_extension(".r"), nullptr);
}

}  // namespace
}  // namespace kivo::gendep
