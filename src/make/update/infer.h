#pragma once
// The implicit-prerequisite search of inference rules: the suffix list
// orders the rules (.from.to counts only when from stands after to), and
// with CHAIN on the search may go through intermediate files.
#include "make/core/targets.h"

namespace kivo {

// The implicit prerequisite of `target`, or nullptr. A prerequisite the
// target already lists comes back marked ATTR_EXPLICIT (the walk clears
// it); any other is appended to the target's prerequisites. Sets
// TS_SUFFIXED when the target's suffix is in the list, and lends the
// chosen rule's commands and attributes to a target without commands.
// Intermediate files of a chain get records marked ATTR_CHAINED.
Target* find_implicit_prereq(Target* target);

}  // namespace kivo
