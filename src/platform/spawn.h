#pragma once
// What starting a program takes and gives: the program, its arguments
// and redirections, and the DOS status word as the answer (see
// status_word.h). Standard input, output and error may be redirected for
// the child alone; this process keeps its own handles. The starts
// themselves go through command_runner.h.
#include <spawn.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/status_word.h"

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
    StatusWord status;        // when started
    int error = 0;            // errno, when not started (or a redirection failed)
    std::string failed_file;  // the redirection file that could not be opened

    std::string error_text() const;
};

// Starts a program with posix_spawn and registers it for the passing on
// of interrupts as one step: an interrupt in between waits until it is
// known whom to pass it to. The program starts with the default action
// for every signal, except those this process was started with ignored.
// Returns 0, or the errno of a start that failed.
int spawn_passing_interrupts_on(pid_t& pid, const char* program, const posix_spawn_file_actions_t* actions,
                                char* const* argv, char* const* envp);

// argv for a program from its command tail: argv[0], then the tail split
// by the DOS C runtime's rules.
std::vector<std::string> argv_from_tail(const std::string& argv0, const std::string& tail);

// The status word of a waitpid() status.
StatusWord status_word_from_wait(int wait_status);

// Makes handle `target` a duplicate of handle `source` in this process
// (errmerge points standard error at standard output so).
bool duplicate_handle(int source, int target);

}  // namespace kivo
