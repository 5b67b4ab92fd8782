#pragma once
// The shell-line runner as the update walk sees it.
#include "make/update/targets.h"

namespace kivo {

// What running a command list leaves for the walk to read.
struct RunnerState {
    bool executed = false;  // a line was really executed, not only shown
    bool reread = false;    // the target's time is to be looked up again
};

RunnerState& runner_state();

// Runs the command list starting at `first` for `target`; returns the
// status of the last line handled. A failure under -k marks the target
// TS_FAILED; without -k it ends the run.
int run_lines(Target* target, ShellLine* first);

// Run-time conditionals left open by the last command list.
int run_time_if_level();

}  // namespace kivo
