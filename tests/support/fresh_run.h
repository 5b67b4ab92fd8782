#pragma once
// A test's run of the program under test (MakeRun, GendepRun, or the bare
// SharedRun for the shared components), built the way `main` builds it:
// once with the fixture, and again whenever a test wants a clean start.
// Declare it before anything that uses the run, so it outlives them.
#include <memory>

#include "shared/shared_run.h"

namespace kivo::testing {

template <class Run>
class FreshRun {
public:
    FreshRun() : run_(std::make_unique<Run>()) {}

    // Ends the current run and builds a new one in its place. The test's
    // reporter and hosts stay installed, as they are for the whole test.
    Run& fresh() {
        Reporter* reporter = run_->reporter;
        ExpansionHost* expansion_host = run_->expansion_host;
        ConditionHost* condition_host = run_->condition_host;
        run_.reset();
        run_ = std::make_unique<Run>();
        run_->reporter = reporter;
        run_->expansion_host = expansion_host;
        run_->condition_host = condition_host;
        return *run_;
    }

    Run& operator*() const { return *run_; }
    Run* operator->() const { return run_.get(); }

private:
    std::unique_ptr<Run> run_;
};

}  // namespace kivo::testing
