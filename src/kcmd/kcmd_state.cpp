#include "kcmd/kcmd_state.h"

namespace kivo {

KcmdState& kcmd_state() {
    static KcmdState state;
    return state;
}

}  // namespace kivo
