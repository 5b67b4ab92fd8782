#include "kcmd/kcmd_state.h"

#include <cstdio>
#include <cstdlib>

namespace kivo {

namespace {

// The run in progress, through which kcmd reaches its state.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
KcmdRun* current_run = nullptr;

}  // namespace

KcmdRun::KcmdRun() : previous_(current_run) { current_run = this; }

KcmdRun::~KcmdRun() { current_run = previous_; }

KcmdState& kcmd_state() {
    if (!current_run) {
        std::fputs("internal error: no kcmd run in progress\n", stderr);
        std::abort();
    }
    return current_run->state;
}

}  // namespace kivo
