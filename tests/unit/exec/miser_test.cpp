#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "make/exec/launch.h"
#include "make/exec/miser.h"
#include "platform/process.h"
#include "support/fresh_run.h"
#include "support/scratch_directory.h"
#include "support/test_host.h"

namespace kivo {
namespace {

namespace fs = std::filesystem;

class MiserTest : public ::testing::Test {
protected:
    testing::ScratchDirectory scratch_{"miser"};
    const std::string dir_ = scratch_.dir();

    void SetUp() override {
        launch_state().absolute_dir = dir_ + "/";
        marker_ = dir_ + "/child-ran";
    }

    testing::FreshRun<MakeRun> run_;

    // A child that leaves a marker and says whether a paging file is
    // there while it runs.
    SpawnRequest child(const std::string& more = "") const {
        SpawnRequest request;
        request.program = "/bin/sh";
        std::string script =
            "touch '" + marker_ + "'; for f in '" + dir_ + "'/mk*.pag; do test -s \"$f\" && echo paged; done; " + more;
        request.argv = {"sh", "-c", script};
        return request;
    }

    std::vector<std::string> paging_files() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir_))
            if (entry.path().extension() == ".pag") found.push_back(entry.path().string());
        return found;
    }

    int run(const SpawnRequest& request, std::string& out) {
        ::testing::internal::CaptureStdout();
        int status = miser_start(request);
        out = ::testing::internal::GetCapturedStdout();
        return status;
    }

    static std::string contents(const std::string& name) {
        std::ifstream in(name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string marker_;
};

// The second round runs after the first removed the file: it is made anew.
TEST_F(MiserTest, PagesOutAroundTheChildAndRemovesThePagingFile) {
    for (bool verbose : {true, false}) {
        SCOPED_TRACE(verbose ? "-d" : "quiet");
        make_state().options.debug_trace = verbose;
        std::string out;
        EXPECT_EQ(run(child("exit 3"), out), 3);
        EXPECT_EQ(out, verbose ? "Paging to disk ... done\r\npaged\nPaging from disk ... done\r\n" : "paged\n");
        EXPECT_TRUE(paging_files().empty());
    }
}

// Each start makes a paging file of its own: a link planted under the
// name of the previous one is neither followed nor removed.
TEST_F(MiserTest, EveryStartMakesANewPagingFileAndPlantedNamesAreLeftAlone) {
    std::string out;
    ASSERT_EQ(run(child(), out), 0);
    const std::string first = launch_state().paging_file;
    const std::string victim = dir_ + "/victim";
    std::ofstream(victim) << "keep me";
    fs::create_symlink(victim, first);
    ASSERT_EQ(run(child(), out), 0);
    EXPECT_NE(launch_state().paging_file, first);
    EXPECT_TRUE(fs::is_symlink(first));
    EXPECT_EQ(contents(victim), "keep me");
}

TEST_F(MiserTest, AnUnwritablePagingFileStartsNothing) {
    make_state().options.debug_trace = true;
    launch_state().absolute_dir = dir_ + "/gone/";
    std::string out;
    EXPECT_EQ(run(child(), out), MISER_CANT_WRITE);
    EXPECT_EQ(out, "Paging to disk ... ");
    EXPECT_EQ(launch_state().paging_file, dir_ + "/gone/mkXXXXXX.pag");
    EXPECT_FALSE(fs::exists(marker_));
}

TEST_F(MiserTest, ABreakBeforeTheChildStartsNothingAndAnswersInterrupted) {
    make_state().interrupt_count = 1;
    std::string out;
    EXPECT_EQ(run(child(), out), static_cast<int>(STATUS_INTERRUPTED));
    EXPECT_FALSE(fs::exists(marker_));
    EXPECT_TRUE(paging_files().empty());
}

TEST_F(MiserTest, AFailedStartComesBackAfterPagingIn) {
    make_state().options.debug_trace = true;
    SpawnRequest request;
    request.program = dir_ + "/no-such-program";
    request.argv = {"no-such-program"};
    std::string out;
    EXPECT_EQ(run(request, out), STATUS_NOT_STARTED);
    EXPECT_EQ(launch_state().last_error, "No such file or directory");
    EXPECT_EQ(out, "Paging to disk ... done\r\nPaging from disk ... done\r\n");
    EXPECT_TRUE(paging_files().empty());
}

// The paging file is read back through its own descriptor: a child that
// replaces the name by a link to another file neither stops make nor
// makes it read or remove that file.
TEST_F(MiserTest, APagingFileSwappedDuringTheChildIsReadBackAsWritten) {
    const std::string victim = dir_ + "/victim";
    std::ofstream(victim) << "keep me";
    std::string out;
    EXPECT_EQ(run(child("for f in '" + dir_ + "'/mk*.pag; do rm -f \"$f\"; ln -s '" + victim + "' \"$f\"; done"), out),
              0);
    EXPECT_EQ(out, "paged\n");
    EXPECT_EQ(contents(victim), "keep me");
}

}  // namespace
}  // namespace kivo
