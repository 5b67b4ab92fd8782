#include "make/exec/runner.h"

namespace kivo {

RunnerState& runner_state() {
    static RunnerState state;
    return state;
}

// Lines are not run yet: nothing is executed and nothing fails.
int run_lines(Target*, ShellLine*) { return 0; }

int run_time_if_level() { return 0; }

}  // namespace kivo
