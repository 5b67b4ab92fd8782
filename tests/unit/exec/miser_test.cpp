#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "make/core/make_state.h"
#include "make/exec/launch.h"
#include "make/exec/miser.h"
#include "platform/process.h"
#include "platform/tempfile.h"
#include "support/test_host.h"

namespace kivo {
namespace {

namespace fs = std::filesystem;

class MiserTest : public ::testing::Test {
protected:
    void SetUp() override {
        make_state() = MakeState{};
        launch_state() = LaunchState{};
        auto made = create_temp_file((fs::temp_directory_path() / "miser-test-").string(), "");
        ASSERT_TRUE(made);
        fs::remove(*made);
        dir_ = *made;
        fs::create_directory(dir_);
        // As the launcher leaves it: a unique name, no file yet.
        auto paging = create_temp_file(dir_ + "/mk", ".pag");
        ASSERT_TRUE(paging);
        fs::remove(*paging);
        paging_ = launch_state().paging_file = *paging;
        marker_ = dir_ + "/child-ran";
    }
    void TearDown() override {
        make_state() = MakeState{};
        launch_state() = LaunchState{};
        fs::remove_all(dir_);
    }

    // A child that leaves a marker and says whether the paging file is
    // there while it runs.
    SpawnRequest child(const std::string& more = "") const {
        SpawnRequest request;
        request.program = "/bin/sh";
        std::string script = "touch '" + marker_ + "'; test -s '" + paging_ + "' && echo paged; " + more;
        request.argv = {"sh", "-c", script};
        return request;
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

    std::string dir_, paging_, marker_;
};

// The second round runs after the first removed the file: it is made anew.
TEST_F(MiserTest, PagesOutAroundTheChildAndRemovesThePagingFile) {
    for (bool verbose : {true, false}) {
        SCOPED_TRACE(verbose ? "-d" : "quiet");
        make_state().options.debug_trace = verbose;
        std::string out;
        EXPECT_EQ(run(child("exit 3"), out), 3);
        EXPECT_EQ(out, verbose ? "Paging to disk ... done\r\npaged\nPaging from disk ... done\r\n" : "paged\n");
        EXPECT_FALSE(fs::exists(paging_));
    }
}

TEST_F(MiserTest, SomethingElseUnderTheRemovedNameIsNeitherWrittenNorRemoved) {
    std::string out;
    ASSERT_EQ(run(child(), out), 0);
    ASSERT_TRUE(fs::remove(marker_));
    const std::string victim = dir_ + "/victim";
    std::ofstream(victim) << "keep me";

    for (bool as_link : {false, true}) {
        SCOPED_TRACE(as_link ? "link" : "file");
        if (as_link)
            fs::create_symlink(victim, paging_);
        else
            std::ofstream(paging_) << "not make's";
        EXPECT_EQ(run(child(), out), MISER_CANT_WRITE);
        EXPECT_FALSE(fs::exists(marker_));
        EXPECT_TRUE(fs::is_symlink(paging_) == as_link);
        EXPECT_EQ(contents(paging_), as_link ? "keep me" : "not make's");
        EXPECT_EQ(contents(victim), "keep me");
        fs::remove(paging_);
    }
}

TEST_F(MiserTest, AnUnwritablePagingFileStartsNothing) {
    make_state().options.debug_trace = true;
    launch_state().paging_file = dir_ + "/gone/mkAAAAAA.pag";
    std::string out;
    EXPECT_EQ(run(child(), out), MISER_CANT_WRITE);
    EXPECT_EQ(out, "Paging to disk ... ");
    EXPECT_FALSE(fs::exists(marker_));
}

TEST_F(MiserTest, ABreakBeforeTheChildStartsNothingAndAnswersInterrupted) {
    make_state().interrupt_count = 1;
    std::string out;
    EXPECT_EQ(run(child(), out), static_cast<int>(STATUS_INTERRUPTED));
    EXPECT_FALSE(fs::exists(marker_));
    EXPECT_FALSE(fs::exists(paging_));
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
    EXPECT_FALSE(fs::exists(paging_));
}

TEST_F(MiserTest, APagingFileLostDuringTheChildEndsMakeAtOnce) {
    testing::ScopedExitTrap trap;
    ::testing::internal::CaptureStdout();
    try {
        miser_start(child("rm -f '" + paging_ + "'"));
        ADD_FAILURE() << "make went on";
    } catch (const testing::ProcessExit& exit) {
        EXPECT_EQ(exit.code, 1);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "paged\nKIVO MAKE: memory miser: can't read paging file\r\n");
}

}  // namespace
}  // namespace kivo
