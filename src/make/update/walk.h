#pragma once
// The update walk.
#include "make/core/targets.h"
#include "platform/dostime.h"

namespace kivo {

// Brings a target up to date (parent null for goals, .BEFORE, .AFTER);
// returns its time.
FileTime update_target(Target* target, Target* parent);

// Runs (or under -t touches) the commands of a target that needs remaking:
// 0 not made, 1 made, 2 made and its time is to be looked up again.
int run_target_commands(Target* target);

// Depth of the walk and trace indentation back to 0 (before .AFTER).
void reset_walk_depth();

}  // namespace kivo
