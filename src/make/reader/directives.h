#pragma once
// Directives: conditionals at read time and at run time, loops at run
// time. The processor recognises nothing yet: every line is ordinary and
// no conditional is ever open.
#include <array>
#include <string_view>

namespace kivo {

struct ShellLine;

inline constexpr unsigned MAX_IF_LEVEL = 20;

struct DirectiveState {
    unsigned if_level = 0;                       // open conditionals
    std::array<unsigned, MAX_IF_LEVEL + 1> if_line{};  // line of the last if/elif/else per level
};

DirectiveState& directive_state();

// 1: a directive, or any line inside a skipped part (the caller drops it);
// 0: an ordinary line; -1: a run-time error (already reported).
// The reader passes no position; the shell-line runner passes its own.
int directive(std::string_view line, const ShellLine** position);

}  // namespace kivo
