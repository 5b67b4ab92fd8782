#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "make/archives/pvcs.h"
#include "make/archives/tlib.h"
#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "make/core/targets.h"
#include "make/update/dirsearch.h"
#include "shared/macros.h"
#include "shared/settings.h"
#include "support/fresh_run.h"
#include "support/memory_file_system.h"

namespace kivo {
namespace {

using testing::dos_time;

const FileTime T1 = dos_time(2020, 1, 2, 3, 4, 6);
const FileTime T2 = dos_time(2021, 5, 6, 7, 8, 10);
const FileTime T3 = dos_time(2022, 9, 10, 11, 12, 14);

class DirSearchTest : public ::testing::Test {
protected:
    DirSearchTest() {
        fs.directory_time = T1;
        fs.working_directory = "/work";
    }

    testing::FreshRun<MakeRun> run;

    static void define(const char* name, const char* value) {
        macro_define(name, std::string(value), MF_NONE, PREC_MAKEFILE);
    }
    // The search lists from the macros defined so far.
    static void setup(std::initializer_list<std::pair<const char*, const char*>> macros) {
        for (const auto& [name, value] : macros) define(name, value);
        setup_search_paths();
    }
    static std::vector<std::string> names_of(const std::vector<SearchDir*>* dirs) {
        std::vector<std::string> names;
        if (dirs)
            for (const SearchDir* d : *dirs) names.push_back(d->name);
        return names;
    }
    // Where locate found a file: its found path, or "-" when not found.
    static std::string found(const char* name) {
        Target* t = locate(name, false);
        return t ? t->found_path.str() : "-";
    }

    testing::MemoryFileSystem fs;
};

using Names = std::vector<std::string>;

TEST_F(DirSearchTest, ListsStartWithTheCurrentDirectoryAndKeepTheSeparatorRule) {
    setup({{"VPATH", " ..\\src; ;;../inc;c:;lib/ ;${DIR}"}, {"DIR", "sub"}});
    // Leading blanks go, trailing ones stay; empty elements are skipped;
    // macros in the text are expanded.
    EXPECT_EQ(names_of(path_list_for("")), (Names{"./", "..\\src\\", "../inc/", "c:", "lib/ /", "sub/"}));
    EXPECT_TRUE(dir_search_state().search_paths_used);
    // Every list holds the same record for one directory.
    path_list_parse(".h", "sub;.\\;.");
    EXPECT_EQ(names_of(path_list_for(".h")), (Names{"./", "sub/", "./", "./"}));
    EXPECT_EQ(path_list_for(".h")->at(1), path_list_for("")->at(5));
    EXPECT_EQ(search_directories().size(), 6u);
    EXPECT_EQ(dir_search_state().cwd_dir, &search_directories().front());
}

TEST_F(DirSearchTest, ListsThatSearchOnlyTheCurrentDirectory) {
    struct Case {
        const char* name;
        const char* value;
    } cases[] = {
        {"VPATH", "."},   {"VPATH", ";;"}, {"VPATH", "  ; \t"}, {"VPATHS", "src"},
        {"vpath", "src"}, {"VPATH.", "."}, {"VPATH.c", ""},
    };
    for (const Case& c : cases) {
        run.fresh();
        setup({{c.name, c.value}});
        SCOPED_TRACE(std::string(c.name) + " = " + c.value);
        EXPECT_FALSE(dir_search_state().search_paths_used);
        EXPECT_EQ(names_of(path_list_for("")), Names{"./"});
        EXPECT_EQ(names_of(path_list_for(".c")), Names{"./"});
        EXPECT_EQ(search_directories().size(), 1u);
    }
}

TEST_F(DirSearchTest, SuffixListsBesideTheDefaultList) {
    setup({{"VPATH.c", "src"}, {"VPATH", "lib"}, {"VPATH.h", "inc"}});
    EXPECT_EQ(names_of(path_list_for(".c")), (Names{"./", "src/"}));
    EXPECT_EQ(names_of(path_list_for(".C")), (Names{"./", "src/"}));  // suffixes compare as names do
    EXPECT_EQ(names_of(path_list_for(".obj")), (Names{"./", "lib/"}));
    EXPECT_EQ(names_of(path_list_for("")), (Names{"./", "lib/"}));
    // A newer list for a suffix hides the older one.
    path_list_parse(".c", "other");
    EXPECT_EQ(names_of(path_list_for(".c")), (Names{"./", "other/"}));

    // The listing sees the lists with a suffix, newest first, then the default.
    std::vector<std::string> shown;
    for (const SearchPath* list : search_lists()) shown.push_back(list->suffix + "=" + list->dirs.back()->name);
    EXPECT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown.front(), ".c=other/");
    EXPECT_EQ(shown.back(), "=lib/");

    fs.add("src/a.c", T1);
    fs.add("lib/a.c", T2);
    fs.add("src/a.obj", T1);
    fs.add("lib/b.obj", T2);
    fs.add("other/b.c", T3);
    EXPECT_EQ(found("a.c"), "-");  // the hidden list is not searched
    EXPECT_EQ(found("b.c"), "other/b.c");
    EXPECT_EQ(found("a.obj"), "-");
    EXPECT_EQ(found("b.obj"), "lib/b.obj");
    EXPECT_EQ(locate("b.obj", false)->time, T2);
}

TEST_F(DirSearchTest, FoundPathsAndTheCurrentDirectoryWinning) {
    setup({{"VPATH", "..\\src;..\\inc"}});
    fs.add("../inc/foo.c", T1);
    fs.add("../src/both.c", T1);
    fs.add("../inc/both.c", T2);
    fs.add("here.c", T3);
    fs.add("../src/here.c", T1);
    fs.add("noext", T2);
    EXPECT_EQ(found("foo.c"), "..\\inc\\foo.c");
    EXPECT_EQ(found("both.c"), "..\\src\\both.c");
    EXPECT_EQ(found("here.c"), "here.c");
    EXPECT_EQ(found("noext"), "noext");
    EXPECT_EQ(locate("both.c", false)->time, T1);
    EXPECT_EQ(locate("here.c", false)->time, T3);
    // The record keeps the bare name; shell lines use the found path.
    EXPECT_EQ(locate("foo.c", false)->name, "foo.c");
    EXPECT_EQ(locate("foo.c", false)->file_name(), "..\\inc\\foo.c");
}

TEST_F(DirSearchTest, NamesWithADirectoryAreNotSearched) {
    setup({{"VPATH", "lib"}});
    fs.add("lib/sub/a.c", T1);
    fs.add("lib/b.c", T1);
    fs.add("sub/c.c", T2);
    for (const char* name : {"sub\\a.c", "sub/a.c", "x:a.c"}) EXPECT_EQ(found(name), "-") << name;
    EXPECT_EQ(found("sub\\c.c"), "sub\\c.c");
    // Named with a directory, a missing file still gets its record on request.
    Target* made = locate("lib\\none.c", true);
    EXPECT_EQ(made, nullptr);
    ASSERT_NE(find_target("lib\\none.c"), nullptr);
    EXPECT_EQ(find_target("lib\\none.c")->found_path, "lib\\none.c");
}

TEST_F(DirSearchTest, RecordsMadeAndNotMade) {
    // Without search lists a missing file gets a record (time 0) on request.
    setup_search_paths();
    EXPECT_EQ(locate("gone.c", false), nullptr);
    EXPECT_EQ(find_target("gone.c"), nullptr);
    EXPECT_EQ(locate("gone.c", true), nullptr);
    Target* gone = find_target("gone.c");
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->time, 0u);
    EXPECT_TRUE(gone->has_found_path);

    // Along search lists a missing file gets none, whatever `create` says,
    // and a record named by the joined path is the one found.
    run.fresh();
    setup({{"VPATH", "lib"}});
    EXPECT_EQ(locate("gone.c", true), nullptr);
    EXPECT_EQ(find_target("gone.c"), nullptr);
    Target* joined = ensure_target("lib/x.c");
    fs.add("lib/x.c", T2);
    EXPECT_EQ(locate("x.c", true), joined);
    EXPECT_EQ(joined->found_path, "lib/x.c");
    EXPECT_EQ(joined->time, T2);
}

TEST_F(DirSearchTest, AFileIsSearchedForOncePerRecord) {
    setup({{"VPATH", "a;b;c"}});
    fs.add("c/deep.c", T1);
    Target* deep = locate("deep.c", false);
    ASSERT_NE(deep, nullptr);
    int after_first = fs.status_calls;
    EXPECT_EQ(after_first, 4);  // ., a, b, c
    fs.files.clear();
    EXPECT_EQ(locate("deep.c", true), deep);
    EXPECT_EQ(fs.status_calls, after_first);
    // Cleared, as after a remake, it is looked up afresh.
    clear_found_path(deep);
    fs.add("deep.c", T3);
    EXPECT_EQ(locate("deep.c", true), deep);
    EXPECT_EQ(deep->found_path, "deep.c");
    EXPECT_EQ(deep->time, T3);
}

// A record is looked up for itself unless another record's name differs
// from its own only in case: then its name decides, as it would by name.
TEST_F(DirSearchTest, ARecordWithACaseTwinIsLocatedByItsName) {
    setup({});
    fs.add("x.c", T1);
    Target* plain = ensure_target("x.c");
    Target* alone = ensure_target("y.c");
    EXPECT_FALSE(plain->state & TS_CASE_TWIN);
    shared_settings().ignore_case = false;
    Target* twin = ensure_target("X.C");
    EXPECT_TRUE(plain->state & TS_CASE_TWIN);
    EXPECT_TRUE(twin->state & TS_CASE_TWIN);
    shared_settings().ignore_case = true;
    // By name "x.c" now finds the newest of the two, X.C.
    EXPECT_EQ(locate_target(plain, true), twin);
    EXPECT_FALSE(plain->has_found_path);
    EXPECT_EQ(locate_target(alone, true), nullptr);
    EXPECT_TRUE(alone->has_found_path);
}

TEST_F(DirSearchTest, SnapshotsListEachDirectoryOnce) {
    make_state().options.dir_snapshot = true;
    fs.add("a/one.c", T1);
    fs.add("b/two.c", T2);
    fs.add("b/sub/x", T1);
    fs.add("three.c", T3);
    fs.directory_time = T2;
    setup({{"VPATH", "a;b"}, {"VPATH.c", "b;a"}});
    EXPECT_EQ(fs.find_calls, 3);
    const SearchDir& b = *path_list_for("")->at(2);
    ASSERT_TRUE(b.has_snapshot);
    // Subdirectories, `.` and `..` are entries too.
    Names entries;
    for (const SnapshotEntry& e : b.entries) entries.push_back(e.name);
    EXPECT_EQ(entries, (Names{".", "..", "sub", "two.c"}));
    EXPECT_EQ(snapshot_time(b, "SUB"), T2);

    int status_before = fs.status_calls;
    EXPECT_EQ(found("one.c"), "a/one.c");
    EXPECT_EQ(found("TWO.C"), "b/TWO.C");  // entries compare without case
    EXPECT_EQ(found("three.c"), "three.c");
    EXPECT_EQ(found("four.c"), "-");
    EXPECT_EQ(fs.status_calls, status_before);
    // Taken when the directory was added: later files are not seen.
    fs.add("a/late.c", T1);
    EXPECT_EQ(found("late.c"), "-");
    EXPECT_EQ(fs.find_calls, 3);
}

TEST_F(DirSearchTest, SnapshotNamesAreDosNames) {
    struct Case {
        const char* name;
        const char* cut;
    } cases[] = {
        {"verylongname.cpp", "verylong.cpp"},
        {"short.c", "short.c"},
        {"a.toolong", "a.too"},
        {"noextension1234", "noextens"},
        {"a.b.c.d", "a.b.c"},
        {".profile", ".pro"},
        {"", ""},
        {"dot.", "dot."},
    };
    for (const Case& c : cases) EXPECT_EQ(short_name(c.name), c.cut) << c.name;

    make_state().options.dir_snapshot = true;
    fs.add("verylong.cpp", T1);
    fs.add("lib/abcdefgh.cppx", T2);  // held as its first 12 characters
    fs.add("verylongname.h", T3);
    setup({{"VPATH", "lib"}});
    Target* long_name = ensure_target("verylongname.cpp");
    EXPECT_EQ(locate("verylongname.cpp", true), long_name);
    EXPECT_EQ(long_name->time, T1);
    EXPECT_EQ(found("abcdefgh.cpp"), "lib/abcdefgh.cpp");
    // A long name on disk is not found under its own name.
    EXPECT_EQ(found("verylongname.h"), "-");
}

TEST_F(DirSearchTest, SnapshotWithoutSearchListsAndOfMissingDirectories) {
    make_state().options.dir_snapshot = true;
    fs.add("here.c", T1);
    setup({{"VPATH", "missing"}});
    const SearchDir& missing = *path_list_for("")->at(1);
    EXPECT_TRUE(missing.has_snapshot);
    EXPECT_TRUE(missing.entries.empty());
    EXPECT_EQ(found("here.c"), "here.c");

    // Only the current directory: its snapshot answers too.
    run.fresh();
    make_state().options.dir_snapshot = true;
    setup_search_paths();
    fs.add("new.c", T1);
    EXPECT_EQ(locate("new.c", true), nullptr);
    EXPECT_EQ(find_target("new.c")->time, 0u);
}

}  // namespace
}  // namespace kivo
