#include "platform/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/command_tail.h"
#include "platform/environment.h"
#include "platform/fs.h"

namespace kivo {
namespace {

// Closes what it holds when the spawn is done.
struct Descriptors {
    std::vector<int> fds;
    ~Descriptors() {
        for (int fd : fds) ::close(fd);
    }
};

int open_for_child(const std::string& name, int flags) {
    std::string host = file_system().host_name(name);
    int fd;
    do fd = ::open(host.c_str(), flags | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// argv and envp as execve wants them; the strings live as long as this.
struct ChildVectors {
    std::vector<std::string> entries;
    std::vector<char*> argv;
    std::vector<char*> envp;

    explicit ChildVectors(const SpawnRequest& request) : entries(environment().entries()) {
        for (const auto& a : request.argv) argv.push_back(const_cast<char*>(a.c_str()));
        if (argv.empty()) argv.push_back(const_cast<char*>(request.program.c_str()));
        argv.push_back(nullptr);
        for (auto& e : entries) envp.push_back(e.data());
        envp.push_back(nullptr);
    }
};

}  // namespace

std::string SpawnResult::error_text() const { return std::strerror(error); }

std::vector<std::string> argv_from_tail(const std::string& argv0, const std::string& tail) {
    std::vector<std::string> argv{argv0};
    for (auto& word : split_command_tail(tail)) argv.push_back(std::move(word));
    return argv;
}

unsigned status_word_from_wait(int wait_status) {
    if (WIFEXITED(wait_status)) return static_cast<unsigned>(WEXITSTATUS(wait_status)) & 0xFF;
    if (WIFSIGNALED(wait_status)) {
        int sig = WTERMSIG(wait_status);
        if (sig == SIGINT) return 0x100;
        return STATUS_SIGNALLED + (static_cast<unsigned>(sig) & 0xFF);
    }
    return STATUS_SIGNALLED;
}

SpawnResult spawn_and_wait(const SpawnRequest& request) {
    SpawnResult result;
    Descriptors open_files;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);

    auto redirect = [&](const std::string& name, int flags, int target) {
        int fd = open_for_child(name, flags);
        if (fd < 0) {
            result.error = errno;
            result.failed_file = name;
            return false;
        }
        open_files.fds.push_back(fd);
        posix_spawn_file_actions_adddup2(&actions, fd, target);
        return true;
    };
    auto output_flags = [](const SpawnRedirect& r) { return O_WRONLY | O_CREAT | (r.append ? O_APPEND : O_TRUNC); };
    bool ready = true;
    if (request.input) ready = redirect(*request.input, O_RDONLY, 0);
    if (ready && request.output) ready = redirect(request.output->file, output_flags(*request.output), 1);
    if (ready && request.error_to_output)
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else if (ready && request.error)
        ready = redirect(request.error->file, output_flags(*request.error), 2);
    if (!ready) {
        posix_spawn_file_actions_destroy(&actions);
        return result;
    }

    ChildVectors vectors(request);
    pid_t pid = 0;
    int error =
        ::posix_spawn(&pid, request.program.c_str(), &actions, nullptr, vectors.argv.data(), vectors.envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        result.error = error;
        return result;
    }
    result.started = true;
    int wait_status = 0;
    for (;;) {
        pid_t done = ::waitpid(pid, &wait_status, 0);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) {
            result.status = STATUS_SIGNALLED;
            return result;
        }
    }
    result.status = status_word_from_wait(wait_status);
    return result;
}

int exec_in_place(const SpawnRequest& request) {
    ChildVectors vectors(request);
    std::fflush(nullptr);
    ::execve(request.program.c_str(), vectors.argv.data(), vectors.envp.data());
    return errno;
}

bool duplicate_handle(int source, int target) {
    int fd;
    do fd = ::dup2(source, target);
    while (fd < 0 && errno == EINTR);
    return fd >= 0;
}

}  // namespace kivo
