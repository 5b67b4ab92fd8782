#pragma once
// Starting a program and waiting for it, with the DOS status word as the
// answer: exit code n gives 0x00nn, the interrupt (SIGINT) 0x100, and any
// other signal 0x400 + the signal number (a high byte of 4 or more, which
// DOS never used). Standard input, output and error may be redirected for
// the child alone; this process keeps its own handles.
#include <optional>
#include <string>
#include <vector>

namespace kivo {

struct SpawnRedirect {
    std::string file;     // a program-level name
    bool append = false;  // for output: add to the end instead of truncating
};

struct SpawnRequest {
    std::string program;                  // the file to execute (a host name)
    std::vector<std::string> argv;        // argv[0] first
    std::optional<std::string> input;     // standard input from this file
    std::optional<SpawnRedirect> output;  // standard output to this file
    std::optional<SpawnRedirect> error;   // standard error to this file
    bool error_to_output = false;         // standard error onto standard output (after its redirection)
};

struct SpawnResult {
    bool started = false;
    unsigned status = 0;      // the status word, when started
    int error = 0;            // errno, when not started (or a redirection failed)
    std::string failed_file;  // the redirection file that could not be opened

    std::string error_text() const;
};

// Starts the program with the current environment (environment()) and
// waits for it. Interrupts arriving meanwhile reach the handler in force
// and do not end the wait.
SpawnResult spawn_and_wait(const SpawnRequest& request);

// Replaces this process by the program (make's overlay start), with the
// current environment; the request's redirections are not applied (the
// caller's own handles are inherited). Returns only when the start
// failed, with the errno.
int exec_in_place(const SpawnRequest& request);

// argv for a program from its command tail: argv[0], then the tail split
// by the DOS C runtime's rules.
std::vector<std::string> argv_from_tail(const std::string& argv0, const std::string& tail);

inline constexpr unsigned STATUS_SIGNALLED = 0x400;
// The status word of a waitpid() status.
unsigned status_word_from_wait(int wait_status);

// Makes handle `target` a duplicate of handle `source` in this process
// (errmerge points standard error at standard output so).
bool duplicate_handle(int source, int target);

}  // namespace kivo
