#include "gendep/gendep_run.h"

#include <cstdio>
#include <cstdlib>

namespace kivo::gendep {

namespace {

// The run in progress, through which the subsystems reach their state.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
GendepRun* current_run = nullptr;

[[noreturn]] void no_run() {
    std::fputs("internal error: no gendep run in progress\n", stderr);
    std::abort();
}

}  // namespace

GendepRun::GendepRun() : previous_(current_run) { current_run = this; }

GendepRun::~GendepRun() { current_run = previous_; }

GendepRun& gendep_run() {
    if (!current_run) no_run();
    return *current_run;
}

}  // namespace kivo::gendep
