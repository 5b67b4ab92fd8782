#include "make/core/builtin_state.h"

namespace kivo {

BuiltinState& builtin_state() {
    static BuiltinState state;
    return state;
}

}  // namespace kivo
