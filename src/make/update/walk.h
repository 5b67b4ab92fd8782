#pragma once
// The update walk.
#include "make/update/targets.h"
#include "platform/dostime.h"

namespace kivo {

// Brings a target up to date (parent null for goals, .BEFORE, .AFTER);
// returns its time.
FileTime update_target(Target* target, Target* parent);

// Depth of the walk and trace indentation back to 0 (before .AFTER).
void reset_walk_depth();

}  // namespace kivo
