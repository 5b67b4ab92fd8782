#pragma once
// The update walk.
#include <cstddef>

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

// The goals of a run, and what follows when each is made.
class GoalList {
public:
    virtual ~GoalList() = default;
    // The goal at `index`; none past the last (goals may be added meanwhile).
    virtual Target* goal(std::size_t index) const = 0;
    // The goal at `index` and every goal before it are made; whether
    // its walk ran a non-phony target's commands.
    virtual void made(std::size_t index, bool made_something) const = 0;
};

// Under -j: makes the goals in one walk. The walk of a goal begins once
// the walks before it have met every target they will meet (so each
// target belongs to the goal a sequential run would make it for), and its
// jobs run beside theirs; the goals are reported in order. False, and
// nothing done, when the run makes one target after another.
bool update_goals(const GoalList& goals);

// Runs (or under -t touches) the commands of a target that needs remaking.
[[nodiscard]] CommandsResult run_target_commands(Target* p);

// Depth of the walk and trace indentation back to 0 (before .AFTER).
void reset_walk_depth();

}  // namespace kivo
