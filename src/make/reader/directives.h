#pragma once
// Directives: lines that begin with the directive character and a keyword.
// The reader offers every logical line (conditionals, error and abort);
// the shell-line runner offers every expanded command line (the same,
// plus the loops while, foreach, end, break and continue).
//
// One conditional state serves both callers: a level per open if (and
// per open loop), each active only inside an active parent, so every
// line of a skipped part is dropped while the directives in it still
// act (their conditions are evaluated and reported).
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

struct ShellLine;
struct Macro;

inline constexpr unsigned MAX_IF_LEVEL = 20;
inline constexpr unsigned MAX_LOOP_LEVEL = 10;

enum ConditionalPart : unsigned char {
    PART_NONE = 0,  // no conditional open at this level (top, or a loop body)
    PART_IF = 1,    // in the if or an elif part
    PART_ELSE = 2,
};

enum LoopKind : unsigned char {
    LOOP_NONE = 0,
    LOOP_WHILE = 1,
    LOOP_FOREACH = 2,
};

struct Loop {
    LoopKind kind = LOOP_NONE;
    const ShellLine* head = nullptr;  // the while or foreach line itself
    unsigned level = 0;               // if_level of the body
    bool repeat = false;              // end may start the body again
    std::vector<std::string> words;   // foreach: the values, in order
    std::size_t next_word = 0;        // foreach: the value end takes next
    Macro* var = nullptr;             // foreach: the loop variable
};

struct DirectiveState {
    unsigned if_level = 0;  // open conditionals and loops
    std::array<bool, MAX_IF_LEVEL + 1> active{true};
    std::array<ConditionalPart, MAX_IF_LEVEL + 1> part{};
    std::array<unsigned, MAX_IF_LEVEL + 1> if_line{};  // line of the last if/elif/else per level
    std::array<int, MAX_IF_LEVEL + 1> taken{};         // value that chose a branch, 0 if none yet
    unsigned loop_level = 0;                           // open loops (run time only)
    std::array<Loop, MAX_LOOP_LEVEL + 1> loops{};      // loops[0] stands for "no loop"
};

// Part of the current run.
DirectiveState& directive_state();

// What a line was to the directive handler.
enum class DirectiveResult {
    handled,   // a directive, or any line inside a skipped part (the caller drops it)
    ordinary,  // a line for the caller
    failed,    // a run-time error (already reported)
};

// The reader passes no position and the unexpanded line; the shell-line
// runner passes the expanded line without its prefixes and a reference
// to the line being handled, which a loop's end may move back to the
// loop's head (the runner goes on with the line after the position).
[[nodiscard]] DirectiveResult directive(std::string_view line, const ShellLine** position);

// The run-time levels open at a moment, so that a command list cut short
// (a failure under -k) can close what it opened and leave no conditional
// or loop behind for the next target.
struct RunTimeLevels {
    unsigned if_level = 0;
    unsigned loop_level = 0;
};
RunTimeLevels run_time_levels();
void close_run_time_levels(RunTimeLevels to);

// Shared with the loop actions (loops.h).
// active(level) := active(level - 1) and value != 0.
void set_active(unsigned level, int value);
// Opens a level for a conditional or a loop body; stops make beyond 20.
void push_if_level();
// The directive character and keyword of a line skipped: the rest from
// the white space after the keyword (the line as a whole when it does
// not begin with the directive character).
std::string_view directive_argument(std::string_view line);

}  // namespace kivo
