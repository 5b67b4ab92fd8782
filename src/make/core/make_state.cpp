/*
 * Keeps the goal list of the current run, in the order given; a goal added twice is stored twice.
 */
#include "make/core/make_state.h"

#include "make/core/make_run.h"
#include "shared/names.h"

namespace kivo {

MakeState& make_state() { return make_run().state; }

void add_goal(std::string_view name) { make_state().goals.emplace_back(name); }

bool goal_requested(std::string_view name) {
    for (const auto& goal : make_state().goals)
        if (names_equal(goal, name)) return true;
    return false;
}

}  // namespace kivo
