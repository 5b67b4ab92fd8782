#include "platform/pipeline.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iterator>

#include "platform/environment.h"
#include "platform/fs.h"

namespace kivo {
namespace {

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The children being waited for, for the signal handler; entries that
// are not positive are skipped.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
pid_t* volatile watched_children = nullptr;
volatile size_t watched_count = 0;
volatile sig_atomic_t ending_signal = 0;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

constexpr int PASSED_ON[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// A signal another process sent to this one alone goes on to the children,
// so that the command ends as it would under a terminal's Ctrl-C; one the
// terminal sent has reached them already.
extern "C" void pass_on(int signal_number, siginfo_t* info, void*) {
    if (signal_number == SIGTERM || signal_number == SIGHUP) ending_signal = signal_number;
    if (info && info->si_code > 0) return;
    pid_t* children = watched_children;
    for (size_t i = 0; children && i < watched_count; ++i)
        if (children[i] > 0) ::kill(children[i], signal_number);
}

// While children run: the interrupt signals are caught and passed on,
// and held back until every child has been started, so none is missed.
// Afterwards the old dispositions return; a termination signal that
// arrived meanwhile then ends this process, now that its children are
// gone. A signal this process ignored stays ignored, for the children too.
class SignalsPassedOn {
public:
    SignalsPassedOn() {
        sigset_t held;
        sigemptyset(&held);
        for (int s : PASSED_ON) sigaddset(&held, s);
        ::sigprocmask(SIG_BLOCK, &held, &old_mask_);
        ending_signal = 0;
        struct sigaction catcher {};
        catcher.sa_sigaction = pass_on;
        catcher.sa_flags = SA_SIGINFO;
        sigemptyset(&catcher.sa_mask);
        for (size_t i = 0; i < std::size(PASSED_ON); ++i) {
            ::sigaction(PASSED_ON[i], nullptr, &old_[i]);
            if (old_[i].sa_handler != SIG_IGN) ::sigaction(PASSED_ON[i], &catcher, nullptr);
        }
    }
    SignalsPassedOn(const SignalsPassedOn&) = delete;
    SignalsPassedOn& operator=(const SignalsPassedOn&) = delete;
    ~SignalsPassedOn() {
        watched_children = nullptr;
        watched_count = 0;
        restore();
        if (ending_signal != 0) ::raise(ending_signal);
    }

    void watch(std::vector<pid_t>& children) {
        watched_count = children.size();
        watched_children = children.data();
        ::sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
    }

    // The dispositions and the mask as they were (in a copy of this process
    // before it runs its function, and at the end).
    void restore() const {
        for (size_t i = 0; i < std::size(PASSED_ON); ++i) ::sigaction(PASSED_ON[i], &old_[i], nullptr);
        ::sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
    }

    const sigset_t& old_mask() const { return old_mask_; }

    // The signals a program must have back at their default action: the
    // ones this process did not ignore.
    void defaults_for_child(sigset_t& set) const {
        sigemptyset(&set);
        for (size_t i = 0; i < std::size(PASSED_ON); ++i)
            if (old_[i].sa_handler != SIG_IGN) sigaddset(&set, PASSED_ON[i]);
    }

private:
    sigset_t old_mask_{};
    struct sigaction old_[std::size(PASSED_ON)]{};
};

// The file actions and attributes of one child; the files it opened are
// closed when the child has been started.
class ChildSetup {
public:
    explicit ChildSetup(const SignalsPassedOn& signals) {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
        sigset_t defaults;
        signals.defaults_for_child(defaults);
        posix_spawnattr_setsigdefault(&attributes_, &defaults);
        posix_spawnattr_setsigmask(&attributes_, &signals.old_mask());
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ChildSetup(const ChildSetup&) = delete;
    ChildSetup& operator=(const ChildSetup&) = delete;
    ~ChildSetup() {
        for (int& fd : opened_) close_fd(fd);
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }

    void onto(int fd, int handle) {
        if (fd >= 0) posix_spawn_file_actions_adddup2(&actions_, fd, handle);
    }

    // Opens a redirection file for the child; false (result filled in)
    // when it cannot be opened.
    bool open_onto(const std::string& name, int flags, int handle, SpawnResult& result) {
        std::string host = file_system().host_name(name);
        int fd;
        do fd = ::open(host.c_str(), flags | O_CLOEXEC, 0666);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            result.error = errno;
            result.failed_file = name;
            return false;
        }
        opened_.push_back(fd);
        onto(fd, handle);
        return true;
    }

    bool redirections(const SpawnRequest& request, SpawnResult& result) {
        auto output_flags = [](const SpawnRedirect& r) { return O_WRONLY | O_CREAT | (r.append ? O_APPEND : O_TRUNC); };
        if (request.input && !open_onto(*request.input, O_RDONLY, 0, result)) return false;
        if (request.output && !open_onto(request.output->file, output_flags(*request.output), 1, result)) return false;
        if (request.error_to_output) {
            onto(1, 2);
            return true;
        }
        return !request.error || open_onto(request.error->file, output_flags(*request.error), 2, result);
    }

    int start(const SpawnRequest& request, pid_t& pid) {
        std::vector<std::string> entries = environment().entries();
        std::vector<char*> argv, envp;
        for (const auto& a : request.argv) argv.push_back(const_cast<char*>(a.c_str()));
        if (argv.empty()) argv.push_back(const_cast<char*>(request.program.c_str()));
        argv.push_back(nullptr);
        for (auto& e : entries) envp.push_back(e.data());
        envp.push_back(nullptr);
        return ::posix_spawn(&pid, request.program.c_str(), &actions_, &attributes_, argv.data(), envp.data());
    }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
    std::vector<int> opened_;
};

// A copy of this process with its standard input and output on the
// pipe ends (-1: left as they are) that runs the function and ends with
// its result. The other ends held here are closed in the copy.
int start_copy(const std::function<int()>& function, const SignalsPassedOn& signals, int input, int output,
               int other_end, pid_t& pid) {
    pid = ::fork();
    if (pid < 0) return errno;
    if (pid > 0) return 0;
    signals.restore();
    if (input >= 0) ::dup2(input, 0);
    if (output >= 0) ::dup2(output, 1);
    for (int fd : {input, output, other_end})
        if (fd > 2) ::close(fd);
    int code = function();
    std::fflush(nullptr);
    ::_exit(code & 0xFF);
}

StatusWord wait_for(pid_t pid) {
    int wait_status = 0;
    for (;;) {
        pid_t done = ::waitpid(pid, &wait_status, 0);
        if (done == pid) return status_word_from_wait(wait_status);
        if (done < 0 && errno != EINTR) return StatusWord::signalled(0);
    }
}

}  // namespace

std::vector<SpawnResult> spawn_pipeline(const std::vector<PipelineStage>& stages) {
    std::vector<SpawnResult> results(stages.size());
    std::vector<pid_t> children(stages.size(), -1);
    SignalsPassedOn signals;
    std::fflush(nullptr);
    int previous_read = -1;
    for (size_t i = 0; i < stages.size(); ++i) {
        int pipe_ends[2] = {-1, -1};
        bool last = i + 1 == stages.size();
        if (!last && ::pipe2(pipe_ends, O_CLOEXEC) != 0) {
            results[i].error = errno;
            break;
        }
        if (stages[i].function) {
            results[i].error =
                start_copy(stages[i].function, signals, previous_read, pipe_ends[1], pipe_ends[0], children[i]);
        } else {
            ChildSetup setup(signals);
            setup.onto(previous_read, 0);
            setup.onto(pipe_ends[1], 1);
            if (setup.redirections(stages[i].program, results[i]))
                results[i].error = setup.start(stages[i].program, children[i]);
        }
        if (results[i].error != 0) children[i] = -1;
        close_fd(previous_read);
        close_fd(pipe_ends[1]);
        previous_read = pipe_ends[0];
    }
    close_fd(previous_read);
    signals.watch(children);
    for (size_t i = 0; i < stages.size(); ++i) {
        if (children[i] < 0) continue;
        results[i].started = true;
        results[i].status = wait_for(children[i]);
        children[i] = -1;
    }
    return results;
}

}  // namespace kivo
