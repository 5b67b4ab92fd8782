/*
 * Starts real shells through the host command runner and checks what comes back: status words,
 * redirected files, the environment seen by the child and the reason a start failed. Several tests
 * go through sh(), which fills in the shell and the script around the caller's redirects. One test
 * starts two programs and collects them with wait_any. The last two check how errmerge turns its
 * words into a request for the batch interpreter and what it answers to bad usage.
 */
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <map>

#include "errmerge/errmerge.h"
#include "platform/command_runner.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/spawn.h"
#include "support/fake_environment.h"
#include "support/scratch_directory.h"

namespace kivo {
namespace {

class SpawnTest : public ::testing::Test {
protected:
    testing::ScratchDirectory scratch_{"spawn"};

    void SetUp() override {
        env_.variables["PATH"] = "/usr/bin:/bin";
        // A test before this one may have ended a run, which ignores
        // interrupts; children inherit an ignored SIGINT.
        default_interrupts();
    }
    // The working directory belongs to the whole process, so a test that left it must go back or
    // later tests would run elsewhere. home_ stays empty unless enter_scratch was called.
    void TearDown() override {
        if (!home_.empty() && ::chdir(home_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << home_;
    }
    void enter_scratch() {
        char buffer[4096];
        ASSERT_NE(::getcwd(buffer, sizeof buffer), nullptr);
        home_ = buffer;
        ASSERT_EQ(::chdir(scratch_.dir().c_str()), 0);
    }

    std::string path(const std::string& name) const { return scratch_.path(name); }
    std::string read(const std::string& name) const {
        std::ifstream in(path(name));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void write(const std::string& name, const std::string& text, bool executable = false) const {
        std::ofstream(path(name)) << text;
        if (executable) ::chmod(path(name).c_str(), 0755);
    }
    // The request is taken by value: program and argv are overwritten, while redirects set by the
    // caller are kept.
    SpawnResult sh(const std::string& script, SpawnRequest request = {}) const {
        request.program = "/bin/sh";
        request.argv = {"sh", "-c", script};
        return host_command_runner().run(request);
    }

    std::string home_;
    testing::FakeEnvironment env_;
};

TEST_F(SpawnTest, StatusWordsFollowTheHostProfile) {
    EXPECT_EQ(sh("exit 0").status, StatusWord());
    EXPECT_EQ(sh("exit 7").status, StatusWord::exited(7));
    EXPECT_EQ(sh("exit 255").status.exit_code(), 255u);
    // $$ is the shell's own process, so the signal ends sh itself. An interrupt has a word of its
    // own, 0x100, while SIGKILL keeps its signal number, which is also the exit status.
    StatusWord interrupted = sh("kill -INT $$").status;
    EXPECT_TRUE(interrupted.was_interrupted());
    EXPECT_EQ(interrupted.word(), 0x100u);
    StatusWord killed = sh("kill -KILL $$").status;
    EXPECT_EQ(killed.termination(), Termination::signalled);
    EXPECT_EQ(killed.signal(), static_cast<unsigned>(SIGKILL));
    EXPECT_EQ(killed.exit_status(), SIGKILL);
}

TEST_F(SpawnTest, RedirectsTheChildAlone) {
    write("in.txt", "from the file\n");
    SpawnRequest request;
    request.input = path("in.txt");
    request.output = SpawnRedirect{path("out.txt"), false};
    request.error = SpawnRedirect{path("err.txt"), false};
    ASSERT_TRUE(sh("cat; echo oops >&2", request).started);
    EXPECT_EQ(read("out.txt"), "from the file\n");
    EXPECT_EQ(read("err.txt"), "oops\n");

    // Appending keeps the line from the first run, and both streams land in one file in the order
    // written. With append off, further down, the old text is gone.
    request = {};
    request.output = SpawnRedirect{path("out.txt"), true};
    request.error_to_output = true;
    sh("echo one; echo two >&2", request);
    EXPECT_EQ(read("out.txt"), "from the file\none\ntwo\n");

    request.output->append = false;
    sh("echo three", request);
    EXPECT_EQ(read("out.txt"), "three\n");
}

TEST_F(SpawnTest, TheChildSeesTheCurrentEnvironment) {
    env_.variables["KIVO_PROBE"] = "seen";
    SpawnRequest request;
    request.output = SpawnRedirect{path("out.txt")};
    sh("echo $KIVO_PROBE", request);
    EXPECT_EQ(read("out.txt"), "seen\n");
}

TEST_F(SpawnTest, FailuresToStartSayWhy) {
    SpawnRequest request;
    request.program = path("missing");
    request.argv = {"missing"};
    SpawnResult result = host_command_runner().run(request);
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.error, ENOENT);
    EXPECT_EQ(result.error_text(), "No such file or directory");

    EXPECT_EQ(host_command_runner().replace_process(request), ENOENT);

    request = {};
    // Here the shell exists; the missing input file alone prevents the start, and failed_file
    // names it.
    request.input = path("no-input");
    result = sh("true", request);
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.failed_file, path("no-input"));
}

// Each program blocks until the other opens the pipe between them, so the
// test passes only when both really run at once.
TEST_F(SpawnTest, ProgramsStartedTogetherRunAtOnceAndAreWaitedForInAnyOrder) {
    std::string pipe = path("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    CommandRunner& runner = host_command_runner();
    auto sh_start = [&](const std::string& script) {
        SpawnRequest request;
        request.program = "/bin/sh";
        request.argv = {"sh", "-c", script};
        return runner.start(request);
    };
    // The reader exits with 3 only if it received hello, the writer with 4. The different codes
    // let the map below show that each status came with the right process id, whichever program
    // ended first.
    StartedProgram reader = sh_start("read line < '" + pipe + "'; test \"$line\" = hello && exit 3");
    StartedProgram writer = sh_start("echo hello > '" + pipe + "'; exit 4");
    ASSERT_TRUE(reader.started());
    ASSERT_TRUE(writer.started());
    std::map<ProcessId, unsigned> codes;
    for (int i = 0; i < 2; ++i) {
        auto done = runner.wait_any();
        ASSERT_TRUE(done);
        codes[done->id] = done->status.exit_code();
    }
    EXPECT_EQ(codes, (std::map<ProcessId, unsigned>{{reader.id, 3u}, {writer.id, 4u}}));
    EXPECT_FALSE(runner.wait_any());
}

TEST_F(SpawnTest, ErrmergeRunsBatchFilesThroughTheInterpreter) {
    write("job.bat", "echo\n");
    env_.variables["COMSPEC"] = "/bin/interp";
    enter_scratch();
    // The bare name job is resolved to job.bat, and the quoted argument loses its quotes but stays
    // one word.
    auto request = errmerge_request({"job", "a", "\"b c\""});
    ASSERT_TRUE(request);
    EXPECT_EQ(request->program, "/bin/interp");
    EXPECT_EQ(request->argv, (std::vector<std::string>{"/bin/interp", "-c", "job.bat", "a", "b c"}));

    env_.variables["SWITCHAR"] = "/";
    // Without COMSPEC the interpreter is kcmd in the executable's directory, and SWITCHAR turns
    // the switch from -c into /c.
    env_.variables.erase("COMSPEC");
    request = errmerge_request({"JOB.BAT"});
    ASSERT_TRUE(request);
    EXPECT_EQ(request->argv[0], executable_directory() + "/kcmd");
    EXPECT_EQ(request->argv[1], "/c");
    EXPECT_FALSE(errmerge_request({"no-such-job"}));
}

TEST_F(SpawnTest, ErrmergeUsageAndStatus) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(errmerge_main({}), 1);
    EXPECT_EQ(errmerge_main({"-hx"}), 1);
    std::fflush(stdout);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Usage:  errmerge command"), std::string::npos);
}

}  // namespace
}  // namespace kivo
