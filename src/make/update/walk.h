#pragma once
// The update walk.
#include "make/core/targets.h"
#include "platform/dostime.h"

namespace kivo {

struct WalkState {
    int depth = 0;  // targets being brought up to date, one inside another
};

WalkState& walk_state();

// Brings a target up to date (parent null for goals, .BEFORE, .AFTER);
// returns its time.
FileTime update_target(Target* target, Target* parent);

// What running a target's commands gave.
enum class CommandsResult {
    not_made,         // a prerequisite or a command failed
    made,             // its time is now
    made_look_again,  // its time is to be looked up again (.REREAD, a search path)
};

// Runs (or under -t touches) the commands of a target that needs remaking.
[[nodiscard]] CommandsResult run_target_commands(Target* p);

// Depth of the walk and trace indentation back to 0 (before .AFTER).
void reset_walk_depth();

}  // namespace kivo
