#include "shared/shared_run.h"

#include <cstdio>
#include <cstdlib>

namespace kivo {

namespace {

// The run in progress, through which the subsystems reach their state.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
SharedRun* current_run = nullptr;

[[noreturn]] void no_run() {
    std::fputs("internal error: no run in progress\n", stderr);
    std::abort();
}

}  // namespace

SharedRun::SharedRun() : previous_(current_run) { current_run = this; }

SharedRun::~SharedRun() { current_run = previous_; }

SharedRun* current_shared_run() { return current_run; }

SharedRun& shared_run() {
    if (!current_run) no_run();
    return *current_run;
}

}  // namespace kivo
