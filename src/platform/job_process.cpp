#include "platform/job_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "platform/jobserver.h"
#include "platform/output_capture.h"
#include "platform/signals.h"
#include "platform/spawn.h"

namespace kivo {
namespace {

// One per process: the pipe job processes report on, and whether this is one.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
int report_pipe[2] = {-1, -1};
bool job_process = false;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)
// Reports read before their process was reaped, and the job processes
// still running (only they report: a program started as a job does not).
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::unordered_map<pid_t, JobReport> early_reports;
std::unordered_set<pid_t> reporting_jobs;
// /dev/null opened once, given to every program started as a job as its input.
int null_input = -2;  // -2: not opened yet, -1: cannot be opened
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

int null_input_fd() {
    if (null_input == -2) null_input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    return null_input;
}

void read_reports() {
    JobReport report;
    for (;;) {
        ssize_t n = ::read(report_pipe[0], &report, sizeof report);
        if (n < 0 && errno == EINTR) continue;
        if (n != static_cast<ssize_t>(sizeof report)) return;  // whole records only: writes below PIPE_BUF
        early_reports[report.pid] = report;
    }
}

// The descriptors a program started as a job gets, made once per set of
// descriptor numbers: the captures are reused, so a run needs only a few.
struct FileActionsMade {
    std::map<std::vector<int>, posix_spawn_file_actions_t> by_descriptors;
    FileActionsMade() = default;
    FileActionsMade(const FileActionsMade&) = delete;
    FileActionsMade& operator=(const FileActionsMade&) = delete;
    ~FileActionsMade() {
        for (auto& entry : by_descriptors) posix_spawn_file_actions_destroy(&entry.second);
    }
};

const posix_spawn_file_actions_t& job_file_actions(const OutputCapture& capture, std::initializer_list<int> inherited) {
    static FileActionsMade made;
    std::vector<int> key{capture.output_fd(), capture.error_fd()};
    key.insert(key.end(), inherited.begin(), inherited.end());
    auto [entry, is_new] = made.by_descriptors.try_emplace(std::move(key));
    posix_spawn_file_actions_t& actions = entry->second;
    if (!is_new) return actions;
    posix_spawn_file_actions_init(&actions);
    if (int null_fd = null_input_fd(); null_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, null_fd, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, capture.output_fd(), 1);
    posix_spawn_file_actions_adddup2(&actions, capture.error_fd(), 2);
    // A descriptor duplicated onto itself loses close-on-exec in the child
    // only: make's own copy stays closed to every other program.
    for (int fd : inherited) posix_spawn_file_actions_adddup2(&actions, fd, fd);
    return actions;
}

}  // namespace

bool open_job_reports() {
    if (report_pipe[0] >= 0) return true;
    if (::pipe2(report_pipe, O_CLOEXEC) != 0) return false;
    int flags = ::fcntl(report_pipe[0], F_GETFL);
    ::fcntl(report_pipe[0], F_SETFL, flags | O_NONBLOCK);
    return true;
}

std::optional<pid_t> start_job_process(const OutputCapture* capture, const std::function<JobReport()>& body) {
    std::fflush(nullptr);  // nothing buffered is written twice
    // Started and registered as one step: an interrupt sent to make alone
    // is passed on to every job process.
    InterruptsHeld held;
    pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid > 0) {
        forward_interrupts_to(pid);
        reporting_jobs.insert(pid);
        return pid;
    }
    job_process = true;
    // The other job processes are make's to tell, not this one's.
    stop_forwarding_to_any();
    ::sigprocmask(SIG_SETMASK, &held.child_mask(), nullptr);
    // The tokens are the parent's: this copy must never give them back.
    set_active_jobserver(nullptr);
    ::signal(SIGCHLD, SIG_DFL);
    ::close(report_pipe[0]);
    if (capture && !redirect_standard_handles(*capture)) end_job_process(JobReport{0, 1, 1, 0, 1, 0});
    end_job_process(body());
}

std::optional<pid_t> start_command_job(const OutputCapture& capture, const std::string& program,
                                       const std::vector<std::string>& argv, char* const* env,
                                       std::initializer_list<int> inherited) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const posix_spawn_file_actions_t& actions = job_file_actions(capture, inherited);
    pid_t pid = 0;
    if (spawn_passing_interrupts_on(pid, program.c_str(), &actions, args.data(), env) != 0) return std::nullopt;
    return pid;
}

bool in_job_process() { return job_process; }

void end_job_process(JobReport report) {
    std::fflush(nullptr);
    report.pid = static_cast<std::int32_t>(::getpid());
    ssize_t n;
    do n = ::write(report_pipe[1], &report, sizeof report);
    while (n < 0 && errno == EINTR);
    ::_exit(0);
}

std::vector<EndedJob> collect_ended_jobs() {
    std::vector<EndedJob> ended;
    bool reports = false;
    for (;;) {
        // The ended child is forgotten by the passing on of interrupts
        // before it is reaped: its number may be given to another process
        // from then on.
        siginfo_t info{};
        int answer = ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT);
        if (answer < 0 && errno == EINTR) continue;
        if (answer < 0 || info.si_pid == 0) break;
        stop_forwarding_to(info.si_pid);
        int wait_status = 0;
        pid_t pid;
        do pid = ::waitpid(info.si_pid, &wait_status, 0);
        while (pid < 0 && errno == EINTR);
        if (pid <= 0) break;
        reports = reporting_jobs.erase(pid) > 0 || reports;
        ended.push_back({pid, std::nullopt, status_word_from_wait(wait_status).word()});
    }
    if (!reports) return ended;
    // A process writes its report before it ends: all are in the pipe now.
    read_reports();
    for (EndedJob& job : ended) {
        auto found = early_reports.find(job.pid);
        if (found == early_reports.end()) continue;
        job.report = found->second;
        early_reports.erase(found);
    }
    return ended;
}

void interrupt_job_process(pid_t pid) { ::kill(pid, SIGINT); }

}  // namespace kivo
