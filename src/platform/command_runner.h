#pragma once
// Starting programs, behind an interface tests can replace: the real
// runner forks and executes, a fake one records the command lines and
// answers with chosen statuses. A program is started, then waited for by
// its id (or whichever ends first), so that several may run at once;
// run() is the start-and-wait of a single command.
#include <optional>
#include <string>

#include "platform/spawn.h"
#include "platform/status_word.h"

namespace kivo {

using ProcessId = int;

// A start: the id of the running program, or why there is none.
struct StartedProgram {
    ProcessId id = 0;         // 0 when the program did not start
    int error = 0;            // errno, when it did not start
    std::string failed_file;  // the redirection file that could not be opened

    bool started() const { return id != 0; }
};

struct FinishedProgram {
    ProcessId id = 0;
    StatusWord status;
};

class CommandRunner {
public:
    virtual ~CommandRunner() = default;

    // Starts the program with the current environment (environment()) and
    // its redirections; does not wait.
    virtual StartedProgram start(const SpawnRequest& request) = 0;
    // Waits for a program start() started. Interrupts arriving meanwhile
    // reach the handler in force and do not end the wait.
    virtual StatusWord wait(ProcessId id) = 0;
    // Waits for whichever started program ends first; none when no
    // program is running.
    virtual std::optional<FinishedProgram> wait_any() = 0;
    // Replaces this process by the program, with the current environment
    // and the caller's own handles (the request's redirections are not
    // applied). Returns only when that failed, with the errno.
    virtual int replace_process(const SpawnRequest& request) = 0;

    // start() and wait() for a single command.
    SpawnResult run(const SpawnRequest& request);
};

CommandRunner& command_runner();
// nullptr restores the real runner.
void set_command_runner(CommandRunner* runner);

// The real one, for wrappers that delegate to it.
CommandRunner& host_command_runner();

}  // namespace kivo
