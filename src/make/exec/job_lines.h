#pragma once
// What the command lines of a target say about running them beside
// other jobs under -j.
#include "make/core/targets.h"

namespace kivo {

// Whether the commands of `target` must run with nothing beside them:
// they change make's own macros or environment (%set, %setenv), replace
// make (^) or page make out (*), by themselves or through the lists they
// run by name (%do, a rule call); with `shared_marker` (the makefiles name
// the marker file, which every batch file would share), also when one
// writes a batch file. A line holding macro references is judged as it
// expands now, so this is asked with the target's dynamic macros in force
// and nothing left to run in make before its commands. A line whose
// expansion would stop make, and a line a loop variable may change, count
// as running alone: the commands then run exactly as without -j.
bool commands_must_run_alone(const Target& target, bool shared_marker);

}  // namespace kivo
