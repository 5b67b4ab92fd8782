#include "make/core/make_run.h"

#include <cstdio>
#include <cstdlib>

namespace kivo {

namespace {

// The run in progress, through which the subsystems reach their state.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
MakeRun* current_run = nullptr;

[[noreturn]] void no_run() {
    std::fputs("internal error: no make run in progress\n", stderr);
    std::abort();
}

}  // namespace

void MakeRun::become_current() {
    previous_ = current_run;
    current_run = this;
}

void MakeRun::stop_being_current() { current_run = previous_; }

MakeRun& make_run() {
    if (!current_run) no_run();
    return *current_run;
}

}  // namespace kivo
