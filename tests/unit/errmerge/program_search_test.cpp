/*
 * Runs the program lookup against real files in a scratch directory with two subdirectories, a and
 * b. Some tests probe a single name and check which extension wins and what kind it gets; others
 * walk a list of directories and check where the walk stops. The last test repeats one search
 * while files, modes and directories change, so it depends on the order of its steps and on
 * directory times set by hand.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <fstream>

#include "platform/program_search.h"
#include "support/scratch_directory.h"

namespace kivo {
namespace {

class ProgramSearchTest : public ::testing::Test {
protected:
    testing::ScratchDirectory scratch_{"search"};

    void SetUp() override {
        ::mkdir(path("a").c_str(), 0755);
        ::mkdir(path("b").c_str(), 0755);
    }

    std::string path(const std::string& name) const { return scratch_.path(name); }
    // The stream is closed at the end of its own statement, before the mode changes. The explicit
    // chmod gives exactly the mode asked for, whatever the umask.
    void file(const std::string& name, mode_t mode = 0644) const {
        std::ofstream(path(name)) << "#!/bin/sh\n";
        ::chmod(path(name).c_str(), mode);
    }

    // Sets a directory's time well into the past, as a directory that has
    // not changed for a while: only such a one has its answers remembered.
    void settle(const std::string& name, std::time_t age = 100) const {
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = start_ - age;
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ::utimensat(AT_FDCWD, path(name).c_str(), times, 0);
    }

    // Taken once for each test, so two calls of settle with the same age give the same time.
    std::time_t start_ = std::time(nullptr);
};

TEST_F(ProgramSearchTest, ProbesComExeBatThenTheBareName) {
    // The .com, .exe and .bat files keep mode 0644 and are still found; only the bare name is
    // given execute permission.
    file("a/p.exe");
    file("a/p.bat");
    file("a/p", 0755);
    file("a/p.com");
    struct Step {
        const char* remove_after;
        ProgramKind kind;
        const char* found;
    } steps[] = {
        {"a/p.com", ProgramKind::com, "a/p.com"},
        {"a/p.exe", ProgramKind::executable, "a/p.exe"},
        {"a/p.bat", ProgramKind::batch, "a/p.bat"},
        {"a/p", ProgramKind::executable, "a/p"},
    };
    // Each round removes the file just found, so the next candidate shows; after four rounds
    // nothing is left and the probe reports ENOENT.
    for (const auto& step : steps) {
        ProgramSearch search = probe_program(path("a/p"));
        EXPECT_EQ(search.found.kind, step.kind) << step.found;
        EXPECT_EQ(search.found.path, path(step.found));
        ::unlink(path(step.remove_after).c_str());
    }
    EXPECT_EQ(probe_program(path("a/p")).found.kind, ProgramKind::none);
    EXPECT_EQ(probe_program(path("a/p")).error, ENOENT);
}

TEST_F(ProgramSearchTest, ExtensionsDecideTheKind) {
    // Execute permission does not make tool.sh a program, while run.BAT counts as a batch file
    // without it and in upper case.
    file("a/tool.sh", 0755);
    file("a/run.BAT");
    file("a/plain");  // not executable
    ::mkdir(path("a/dir").c_str(), 0755);
    EXPECT_EQ(probe_program(path("a/tool.sh")).found.kind, ProgramKind::none);
    EXPECT_EQ(probe_program(path("a/run.BAT")).found.kind, ProgramKind::batch);
    EXPECT_EQ(probe_program(path("a/plain")).found.kind, ProgramKind::none);
    EXPECT_EQ(probe_program(path("a/dir")).found.kind, ProgramKind::none);
}

TEST_F(ProgramSearchTest, BackslashesAreSlashes) {
    file("a/p.exe");
    std::string dos_name = path("a\\p");
    EXPECT_EQ(probe_program(dos_name).found.path, path("a/p.exe"));
    EXPECT_TRUE(has_directory_part("a\\p"));
    EXPECT_TRUE(has_directory_part("c:p"));
    EXPECT_FALSE(has_directory_part("p.exe"));
}

TEST_F(ProgramSearchTest, WalksThePathWhileTheAnswerIsNotFound) {
    file("b/tool", 0755);
    // The list mixes both separators, and neither a missing directory nor one without the program
    // stops the walk.
    std::string list = path("missing") + ";" + path("a") + ":" + path("b");
    ProgramSearch search = search_program("tool", list);
    EXPECT_EQ(search.found.path, path("b/tool"));
    EXPECT_EQ(search_program("tool", std::nullopt).found.kind, ProgramKind::none);
    // A name with a directory part is never looked for along the list.
    EXPECT_EQ(search_program("./tool", list).found.kind, ProgramKind::none);
}

TEST_F(ProgramSearchTest, AnotherFailureEndsTheWalkExceptAfterTwoSeparators) {
    file("b/tool", 0755);
    // 300 characters are over the usual limit of 255 for one path component, so the lookup fails
    // with ENAMETOOLONG rather than ENOENT.
    std::string too_long(300, 'x');
    ProgramSearch stopped = search_program("tool", "/" + too_long + ":" + path("b"));
    EXPECT_EQ(stopped.found.kind, ProgramKind::none);
    EXPECT_EQ(stopped.error, ENAMETOOLONG);
    EXPECT_EQ(search_program("tool", "//" + too_long + ":" + path("b")).found.path, path("b/tool"));
    // With false as the third argument the walk goes past the same failure even after a single
    // slash.
    EXPECT_EQ(search_program("tool", "/" + too_long + ":" + path("b"), false).found.path, path("b/tool"));
}

TEST_F(ProgramSearchTest, RememberedAnswersFollowTheDirectory) {
    std::string list = path("a") + ":" + path("b");
    file("b/tool", 0755);
    settle("a");
    settle("b");
    EXPECT_EQ(search_program("tool", list).found.path, path("b/tool"));
    // A program that appears earlier on the list changes its directory.
    file("a/tool.exe");
    EXPECT_EQ(search_program("tool", list).found.path, path("a/tool.exe"));
    // A change of mode leaves the directory's time alone: the program
    // found is checked again all the same.
    ::unlink(path("a/tool.exe").c_str());
    settle("a", 200);
    EXPECT_EQ(search_program("tool", list).found.path, path("b/tool"));
    ::chmod(path("b/tool").c_str(), 0644);
    EXPECT_EQ(search_program("tool", list).found.kind, ProgramKind::none);
    ::chmod(path("b/tool").c_str(), 0755);
    EXPECT_EQ(search_program("tool", list).found.path, path("b/tool"));
    // A directory replaced by another one, even with the same time, is not
    // the one remembered.
    std::system(("mv '" + path("a") + "' '" + path("old") + "'").c_str());
    ::mkdir(path("a").c_str(), 0755);
    file("a/tool.com");
    // Creating tool.com changed the directory's time, so this call must come after it. The age of
    // 200 matches the old directory's, which leaves only the directory's identity to tell them
    // apart.
    settle("a", 200);
    EXPECT_EQ(search_program("tool", list).found.path, path("a/tool.com"));
}

}  // namespace
}  // namespace kivo
