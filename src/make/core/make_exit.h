#pragma once
// make's one way out, the interrupt handlers that take it, and the two
// services of the walk that the lower folders call without including it.
#include <string_view>

#include "platform/dostime.h"

namespace kivo {

// Makes .AFTER once, removes chained intermediates when the status is 0,
// and ends the process. The code may be a status word (above 255).
[[noreturn]] void make_exit(int code);

// Interrupt handlers: the first ends the run, the second only counts
// (installed while a command runs).
void on_interrupt();
void count_interrupt();

// Set by the run (MakeRun) when it is built.
struct RunHooks {
    // First of all under -j: inside a job process, reports the code to
    // make and ends the job there; in make, waits for the running jobs.
    void (*end_jobs)(int code) = nullptr;
    // What make_exit does before the process ends: .AFTER, the pending
    // batch files, the chained intermediates.
    void (*finish_run)(int code) = nullptr;
    // The time of a file as the walk sees it: library members and archive
    // revisions included; 0 when missing.
    FileTime (*file_time)(std::string_view name) = nullptr;
};

RunHooks& run_hooks();

// The time of a file through the installed lookup; 0 without one.
FileTime walk_file_time(std::string_view name);

}  // namespace kivo
