/*
 * Starts programs with posix_spawn and turns the way they end into status words. A start opens the
 * redirection files, builds the argument and environment vectors, spawns with the interrupts held
 * back and registers the child for forwarding. The runner keeps the child's pid in a set until a
 * wait takes it out; waiting for one program and waiting for whichever ends first both finish in
 * the same reaping loop, which also ends the forwarding.
 */
#include "platform/spawn.h"

#include "platform/command_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "platform/command_tail.h"
#include "platform/environment.h"
#include "platform/fs.h"
#include "platform/signals.h"

namespace kivo {
namespace {

// Closes what it holds when the spawn is done.
struct Descriptors {
    // Owned here: these are this process's copies, which the child's handles no longer need once
    // the spawn has returned.
    std::vector<int> fds;
    ~Descriptors() {
        for (int fd : fds) ::close(fd);
    }
};

// Close-on-exec keeps the opened number itself out of the program; the child gets the file through
// a dup2 copy, which does not carry the flag.
int open_for_child(const std::string& name, int flags) {
    std::string host = file_system().host_name(name);
    int fd;
    do fd = ::open(host.c_str(), flags | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// argv and envp as execve wants them; the strings live as long as this.
// The process's own environment is passed as the system keeps it, without
// a copy per program.
struct ChildVectors {
    // Filled only when the environment offers no ready block; envp_copy then points into these
    // strings.
    std::vector<std::string> entries;
    std::vector<char*> argv;
    std::vector<char*> envp_copy;
    char* const* envp = nullptr;

    // The argv pointers lead into the request's own strings, so the request must outlive this
    // object and stay unchanged. An empty argv gets the program's name as argv[0], and the closing
    // null marks the end for execve.
    explicit ChildVectors(const SpawnRequest& request) {
        for (const auto& a : request.argv) argv.push_back(const_cast<char*>(a.c_str()));
        if (argv.empty()) argv.push_back(const_cast<char*>(request.program.c_str()));
        argv.push_back(nullptr);
        envp = environment().process_block();
        if (envp) return;
        entries = environment().entries();
        // Pointers are taken once the list is complete; adding entries later could move the
        // strings and leave them dangling.
        for (auto& e : entries) envp_copy.push_back(e.data());
        envp_copy.push_back(nullptr);
        envp = envp_copy.data();
    }
};

}  // namespace

std::string SpawnResult::error_text() const { return std::strerror(error); }

// The hold lasts until the function returns, after the registration, so an interrupt arriving
// meanwhile is delivered when the child is already on the list. The child needs its own mask, or
// it would inherit the blocked signals. posix_spawn returns its error instead of setting errno.
int spawn_passing_interrupts_on(pid_t& pid, const char* program, const posix_spawn_file_actions_t* actions,
                                char* const* argv, char* const* envp) {
    InterruptsHeld held;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &held.child_mask());
    posix_spawnattr_setsigdefault(&attributes, &signals_to_default_in_programs());
    posix_spawnattr_setflags(&attributes, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    int error = ::posix_spawn(&pid, program, actions, &attributes, argv, envp);
    posix_spawnattr_destroy(&attributes);
    if (error == 0) forward_interrupts_to(pid);
    return error;
}

std::vector<std::string> argv_from_tail(const std::string& argv0, const std::string& tail) {
    std::vector<std::string> argv{argv0};
    for (auto& word : split_command_tail(tail)) argv.push_back(std::move(word));
    return argv;
}

// Exit code 3 gives 0x003, SIGINT gives 0x100 and SIGTERM (15) gives 0x40F. A status that is
// neither an exit nor a signal gives 0x400, so it does not pass for success.
StatusWord status_word_from_wait(int wait_status) {
    if (WIFEXITED(wait_status)) return StatusWord::exited(static_cast<unsigned>(WEXITSTATUS(wait_status)));
    if (WIFSIGNALED(wait_status)) {
        int sig = WTERMSIG(wait_status);
        if (sig == SIGINT) return StatusWord::interrupted();
        return StatusWord::signalled(static_cast<unsigned>(sig));
    }
    return StatusWord::signalled(0);
}

namespace {

// The child's standard handles as the request asks for them.
struct ChildHandles {
    // Must stay open until posix_spawn has run, because the recorded actions refer to these
    // descriptors by number.
    Descriptors open_files;
    posix_spawn_file_actions_t actions;
    int error = 0;
    std::string failed_file;

    // The actions run in the child in the order added. Output comes before the duplication of 1
    // onto 2, so standard error follows output into its file. `error_to_output` wins over a
    // separate error file. After a failed open, no later file is opened or truncated.
    explicit ChildHandles(const SpawnRequest& request) {
        posix_spawn_file_actions_init(&actions);
        auto output_flags = [](const SpawnRedirect& r) { return O_WRONLY | O_CREAT | (r.append ? O_APPEND : O_TRUNC); };
        bool ready = true;
        if (request.input) ready = redirect(*request.input, O_RDONLY, 0);
        if (ready && request.output) ready = redirect(request.output->file, output_flags(*request.output), 1);
        if (ready && request.error_to_output)
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        else if (ready && request.error)
            redirect(request.error->file, output_flags(*request.error), 2);
    }
    ~ChildHandles() { posix_spawn_file_actions_destroy(&actions); }
    ChildHandles(const ChildHandles&) = delete;
    ChildHandles& operator=(const ChildHandles&) = delete;

    bool ready() const { return error == 0; }

private:
    bool redirect(const std::string& name, int flags, int target) {
        int fd = open_for_child(name, flags);
        if (fd < 0) {
            error = errno;
            failed_file = name;
            return false;
        }
        open_files.fds.push_back(fd);
        // Only recorded here; the child carries it out, and this process's own handles stay as
        // they are.
        posix_spawn_file_actions_adddup2(&actions, fd, target);
        return true;
    }
};

class HostCommandRunner final : public CommandRunner {
public:
    // `failed_file` is filled only when a redirection could not be opened, which tells that apart
    // from a program that failed to start. Both helper objects live until the spawn has returned.
    StartedProgram start(const SpawnRequest& request) override {
        StartedProgram started;
        ChildHandles handles(request);
        if (!handles.ready()) {
            started.error = handles.error;
            started.failed_file = handles.failed_file;
            return started;
        }
        ChildVectors vectors(request);
        pid_t pid = 0;
        int error = spawn_passing_interrupts_on(pid, request.program.c_str(), &handles.actions, vectors.argv.data(),
                                                vectors.envp);
        if (error != 0) {
            started.error = error;
            return started;
        }
        running_.insert(pid);
        started.id = pid;
        return started;
    }

    StatusWord wait(ProcessId id) override { return reap(id).status; }

    // With nothing running there is no program to wait for, and first_ended() relies on a set that
    // is not empty.
    std::optional<FinishedProgram> wait_any() override {
        if (running_.empty()) return std::nullopt;
        return reap(first_ended());
    }

    // Returns only on failure, with the errno of execve. Buffered output is flushed first, because
    // a successful exec discards this process's memory and the buffers with it.
    int replace_process(const SpawnRequest& request) override {
        ChildVectors vectors(request);
        std::fflush(nullptr);
        ::execve(request.program.c_str(), vectors.argv.data(), vectors.envp);
        return errno;
    }

private:
    // One of the programs started here that has ended, or will end: the
    // system is asked which child ended without reaping it, so that
    // children other parts of this process wait for are left to them.
    // When such a child is the first to end, the wait is for any one
    // program of this runner.
    pid_t first_ended() const {
        // With a single program there is no choice to make. With 100 and 200 running, 200 is
        // returned if waitid reports it; if it reports a foreign child 50, the answer is 100, the
        // lowest pid in the set.
        if (running_.size() > 1) {
            siginfo_t info{};
            int answer;
            do answer = ::waitid(P_ALL, 0, &info, WEXITED | WNOWAIT);
            while (answer < 0 && errno == EINTR);
            if (answer == 0 && running_.count(info.si_pid)) return info.si_pid;
        }
        return *running_.begin();
    }

    // The one wait loop: waits for the program through interrupts; a wait
    // the system refuses counts as an abnormal end.
    FinishedProgram reap(pid_t which) {
        // Taken out before the wait, so no outcome leaves a pid behind for wait_any() to choose
        // again.
        running_.erase(which);
        for (;;) {
            int wait_status = 0;
            pid_t done = ::waitpid(which, &wait_status, 0);
            // Once reaped, the number may be given to another process, which must not receive this
            // one's interrupts. After EINTR the child still runs and stays registered.
            if (done == which || (done < 0 && errno != EINTR)) stop_forwarding_to(which);
            if (done == which) return {done, status_word_from_wait(wait_status)};
            if (done < 0 && errno != EINTR) return {which, StatusWord::signalled(0)};
        }
    }

    std::set<pid_t> running_;
};

}  // namespace

// One runner for all callers, so a program started through one call can be waited for through
// another.
CommandRunner& host_command_runner() {
    static HostCommandRunner runner;
    return runner;
}

// dup2 closes whatever `target` held and replaces it in one step.
bool duplicate_handle(int source, int target) {
    int fd;
    do fd = ::dup2(source, target);
    while (fd < 0 && errno == EINTR);
    return fd >= 0;
}

}  // namespace kivo
