#include "platform/job_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/jobserver.h"
#include "platform/output_capture.h"
#include "platform/signals.h"
#include "support/passed_on_interrupts.h"

namespace kivo {
namespace {

// Everything a descriptor holds from its start.
std::string contents(int fd) {
    std::string text;
    lseek(fd, 0, SEEK_SET);
    char buffer[256];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    return text;
}

int scratch_file() {
    char name[] = "/tmp/kivo-capture-XXXXXX";
    int fd = mkstemp(name);
    unlink(name);
    return fd;
}

// Waits until every one of the processes has ended.
std::map<pid_t, EndedJob> wait_for(std::size_t count) {
    std::map<pid_t, EndedJob> ended;
    while (ended.size() < count) {
        for (EndedJob& job : collect_ended_jobs()) ended[job.pid] = job;
        if (ended.size() < count) wait_for_token_or_child(nullptr);
    }
    return ended;
}

TEST(JobProcess, ReportsAndCapturesEachJobApart) {
    watch_children();
    ASSERT_TRUE(open_job_reports());
    auto first = OutputCapture::create();
    auto second = OutputCapture::create();
    ASSERT_TRUE(first && second);
    auto a = start_job_process(first.get(), [] {
        std::printf("a out\n");
        std::fflush(stdout);
        std::fprintf(stderr, "a err\n");
        EXPECT_TRUE(in_job_process());
        char c;
        JobReport report;
        report.status = static_cast<int>(read(0, &c, 1));  // /dev/null: end of file
        report.made = 2;
        return report;
    });
    auto b = start_job_process(second.get(), []() -> JobReport {
        std::printf("b out\n");
        JobReport report;
        report.ends_make = 1;
        report.status = 0x100;
        end_job_process(report);  // as make's exit does inside a job
    });
    auto c = start_job_process(nullptr, []() -> JobReport { std::abort(); });
    ASSERT_TRUE(a && b && c);
    EXPECT_FALSE(in_job_process());
    auto ended = wait_for(3);
    ASSERT_TRUE(ended[*a].report);
    EXPECT_EQ(ended[*a].report->status, 0);
    EXPECT_EQ(ended[*a].report->made, 2);
    ASSERT_TRUE(ended[*b].report);
    EXPECT_EQ(ended[*b].report->ends_make, 1);
    EXPECT_EQ(ended[*b].report->status, 0x100);
    EXPECT_FALSE(ended[*c].report);  // died: the caller sees its status word instead
    EXPECT_NE(ended[*c].status_word, 0u);

    int out = scratch_file(), err = scratch_file();
    first->replay(out, err);
    second->replay(out, err);
    if (first->output_fd() == first->error_fd()) {
        EXPECT_EQ(contents(out), "a out\na err\nb out\n");
    } else {
        EXPECT_EQ(contents(out), "a out\nb out\n");
        EXPECT_EQ(contents(err), "a err\n");
    }
    close(out);
    close(err);
}

// The children an interrupt to this process was passed on to.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<int> told[8];
std::atomic<int> told_count{0};
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

int note_told(int pid, int) {
    int i = told_count.fetch_add(1);
    if (i < 8) told[i].store(pid);
    return 0;
}

TEST(JobProcess, AJobThatEndedIsToldOfNoLaterInterrupt) {
    watch_children();
    ASSERT_TRUE(open_job_reports());
    auto ended_job = start_job_process(nullptr, [] { return JobReport{}; });
    ASSERT_TRUE(ended_job);
    wait_for(1);
    // Its number may belong to another process by now: never signalled.
    testing::PassedOnInterrupts recorded(note_told);
    std::raise(SIGTERM);
    for (int i = 0; i < std::min(told_count.load(), 8); ++i) EXPECT_NE(told[i].load(), *ended_job);
}

std::string replayed(OutputCapture& capture) {
    int out = scratch_file();
    capture.replay(out, out);
    std::string text = contents(out);
    close(out);
    return text;
}

// A program started as a job: its output in the capture and the
// descriptors it was given open in it (and only those).
TEST(JobProcess, CommandJobsGetTheirDescriptorsAndTheirCaptureServesTheNext) {
    watch_children();
    ASSERT_TRUE(open_job_reports());
    auto capture = OutputCapture::create();
    ASSERT_TRUE(capture);
    int given[2], kept[2];
    ASSERT_EQ(pipe2(given, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(kept, O_CLOEXEC), 0);
    std::string script = "for fd in " + std::to_string(given[0]) + " " + std::to_string(kept[0]) +
                         "; do if [ -e /proc/self/fd/$fd ]; then echo open; else echo closed; fi; done";
    std::vector<std::string> argv{"sh", "-c", script};
    char* env[] = {nullptr};
    auto pid = start_command_job(*capture, "/bin/sh", argv, env, {given[0]});
    ASSERT_TRUE(pid);
    auto ended = wait_for(1);
    EXPECT_EQ(ended[*pid].status_word, 0u);
    EXPECT_FALSE(ended[*pid].report);
    EXPECT_EQ(fcntl(given[0], F_GETFD), FD_CLOEXEC);  // make's own copy stays closed to others

    // The capture, replayed, is empty again and serves the next job alone.
    EXPECT_EQ(replayed(*capture), "open\nclosed\n");
    EXPECT_EQ(replayed(*capture), "");
    std::vector<std::string> echo{"sh", "-c", "echo next"};
    pid = start_command_job(*capture, "/bin/sh", echo, env);
    ASSERT_TRUE(pid);
    wait_for(1);
    EXPECT_EQ(replayed(*capture), "next\n");
    for (int fd : {given[0], given[1], kept[0], kept[1]}) close(fd);
}

}  // namespace
}  // namespace kivo
