#pragma once
// Under -j: the jobs of the walk (one job runs the command list of one
// target), started in the order they became ready as far as the tokens
// and the rules of running alone allow.
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "make/core/targets.h"

namespace kivo {

class Jobserver;

// What running a target's commands answered.
struct JobResult {
    int made = 0;                  // as run_target_commands answers
    bool failed = false;           // the target failed and make goes on (-k)
    std::optional<int> ends_make;  // make is to end with this code
};

using JobId = long;

// How the commands of one target run: in a job of their own beside
// others, or in make itself with nothing else running. Tests replace it.
class JobRunner {
public:
    virtual ~JobRunner() = default;
    // Starts the target's commands beside the running ones; none when no
    // job could be started.
    virtual std::optional<JobId> start(Target* target) = 0;
    // Runs them in make itself; nothing else runs meanwhile.
    virtual JobResult run_here(Target* target) = 0;
    // Waits until a job ends or, when `pool` is given, a token may be
    // there; answers the jobs that ended (none after an interrupt or for
    // the token).
    virtual std::vector<std::pair<JobId, JobResult>> wait(const Jobserver* pool) = 0;
    // The jobs that have ended by now, without waiting (none when it
    // cannot tell cheaply; wait() finds them then).
    virtual std::vector<std::pair<JobId, JobResult>> reap_ended() { return {}; }
    // Passes the interrupt on to a running job.
    virtual void interrupt(JobId id) = 0;

    // Puts the dynamic macros of a running job's target in force, for a
    // runner that expands the job's next line in make; set by the scheduler.
    std::function<void(JobId id)> before_next_line;
};

// Told how the jobs go, for a status line.
class JobProgress {
public:
    virtual ~JobProgress() = default;
    virtual void submitted() = 0;
    virtual void started(const Target& target) = 0;
    // A job ended; `idle` when nothing runs or waits any more.
    virtual void ended(const Target& target, bool idle) = 0;
    // Something else is about to write to the terminal.
    virtual void erase() = 0;
};

struct JobRequest {
    Target* target = nullptr;
    void* owner = nullptr;   // whoever waits for the job
    bool alone = false;      // runs with nothing beside it
    bool looked_at = false;  // lines_run_alone was asked
};

struct JobDone {
    void* owner = nullptr;
    Target* target = nullptr;
    JobResult result;
};

class Scheduler {
public:
    // At most max_jobs at once; every job beyond the first running one
    // takes a token from the pool (when there is one).
    Scheduler(JobRunner& runner, Jobserver* pool, unsigned max_jobs);

    // Called just before a job starts, with the request's owner.
    std::function<void(void* owner)> before_start;
    // Whether the commands must run alone all the same; asked once, when
    // the job is the next to start (after before_start), so that only
    // what has run in make before it counts. None: only the request says.
    std::function<bool(const Target& target)> lines_run_alone;
    // None by default.
    JobProgress* progress = nullptr;

    // Queues the job and starts it at once when it may run beside the
    // running ones. Ignored once make is to stop.
    void submit(const JobRequest& request);
    // Starts what may start, then waits until at least one job ended (or
    // an interrupt came); answers the jobs that ended.
    std::vector<JobDone> wait();
    // Takes in the jobs that have ended by now and starts what may start
    // in their place, without waiting: called in between other work, so
    // that the jobs keep going while the walk goes on.
    std::vector<JobDone> poll();

    bool idle() const { return ready_.empty() && running_.empty(); }
    std::size_t running() const { return running_.size(); }
    // After a failure without -k: the code make is to end with once the
    // running jobs are done.
    std::optional<int> stop_code() const { return stop_code_; }

    // Waits for every running job and starts no other.
    void finish_running();
    // Passes an interrupt on to every running job, then waits for them.
    void interrupt_all();

private:
    void start_ready(bool alone_too, std::vector<JobDone>& done);
    void look_at_lines(JobRequest& next);
    bool take_slot();
    void ended(JobId id, const JobResult& result, std::vector<JobDone>& done);
    void give_back_spare_tokens();

    JobRunner& runner_;
    Jobserver* pool_;
    unsigned max_jobs_;
    std::deque<JobRequest> ready_;
    std::unordered_map<JobId, JobRequest> running_;
    std::optional<int> stop_code_;
};

}  // namespace kivo
