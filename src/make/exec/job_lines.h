#pragma once
// What the command lines of a target say about running them beside
// other jobs under -j.
#include "make/core/targets.h"

namespace kivo {

// Whether some command line of the makefiles uses %set or %setenv.
bool any_set_lines(const TargetTable& table);

// Whether the commands must run with nothing beside them: they change
// make's own macros or environment (%set, %setenv), replace make (^), or
// page make out (*); with `set_lines_anywhere`, also lines that may run
// other commands by name (%do, a rule call), which may hold such lines.
bool lines_must_run_alone(const ShellLine* lines, bool set_lines_anywhere);

}  // namespace kivo
