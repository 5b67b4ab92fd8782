#pragma once
// Parallel builds (-j): how many jobs run at once, the pool of tokens
// shared with the other makes of the tree, and what must run alone.
#include <memory>
#include <optional>
#include <string>

#include "make/core/targets.h"

namespace kivo {

class Jobserver;
class JobRunner;
class Scheduler;
class ProgressLine;

// The part of the run that parallel builds keep.
struct ParallelState {
    ParallelState();
    ~ParallelState();
    ParallelState(const ParallelState&) = delete;
    ParallelState& operator=(const ParallelState&) = delete;

    unsigned jobs = 1;  // at most this many at once; 1: the sequential walk
    std::unique_ptr<Jobserver> pool;
    std::string makeflags;  // MAKEFLAGS for the children: the pool
    bool stopped = false;   // make is ending: no more jobs
    bool passing = false;   // children get the pool now
    std::optional<std::string> saved_makeflags;
    JobRunner* runner = nullptr;  // a test's runner; none: job processes
    std::unique_ptr<JobRunner> process_runner;
    std::unique_ptr<Scheduler> scheduler;
    bool joined = false;                     // the pool is a parent make's
    std::unique_ptr<ProgressLine> progress;  // the status line on a terminal
};

ParallelState& parallel_state();

// After the makefiles are read: the number of jobs from -j, MFLAGS or the
// pool a parent make passed in MAKEFLAGS (joining it, or making one).
void setup_parallel();

// The scheduler of the walk under -j; none when the walk runs one target
// after another (no -j, -j 1, -n, -t, -q, or nothing that may run beside
// anything else).
Scheduler* parallel_scheduler();

// Whether a target must run with nothing beside it for what it is (its
// attributes, .BEFORE, .AFTER); what its command lines hold is looked at
// by the scheduler when the job is next to start.
bool job_runs_alone(const Target& target);

// The pool and MAKEFLAGS handed on to the children of the commands that
// run from now on (on), or no more (off: the previous MAKEFLAGS back).
void pass_pool_to_children(bool on);

}  // namespace kivo
