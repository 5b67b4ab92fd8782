#pragma once
// The implicit-prerequisite search of inference rules.
#include "make/update/targets.h"

namespace kivo {

// The implicit prerequisite of `target`, or nullptr. May append it to the
// target's prerequisites, set TS_SUFFIXED and lend rule commands and
// attributes.
Target* find_implicit_prereq(Target* target);

}  // namespace kivo
