#pragma once
// The shell-line runner: expands each command line, acts on its prefixes
// and make's own commands, and starts the rest.
#include <string>
#include <string_view>

#include "make/core/targets.h"
#include "platform/status_word.h"

namespace kivo {

// What running a command list leaves for the walk to read.
struct RunnerState {
    bool executed = false;  // a line was really executed, not only shown
    bool reread = false;    // the target's time is to be looked up again
};

RunnerState& runner_state();

inline constexpr unsigned MAX_DO_ITEMS = 10;

// Runs the command list starting at `first` for `target`; returns the
// status of the last line handled. A failure under -k marks the target
// TS_FAILED; without -k it ends the run.
StatusWord run_lines(Target* target, const ShellLine* first);

// Run-time conditionals left open by the last command list.
int run_time_if_level();

// The name with its last path component's suffix replaced (or added);
// a known target's file name when one has that name.
std::string replace_suffix(std::string_view name, std::string_view suffix);

}  // namespace kivo
