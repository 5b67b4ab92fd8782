/*
 * Gives access to the built-in state that the current run holds.
 */
#include "make/core/builtin_state.h"

#include "make/core/make_run.h"

namespace kivo {

BuiltinState& builtin_state() { return make_run().builtins; }

}  // namespace kivo
