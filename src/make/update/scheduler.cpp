#include "make/update/scheduler.h"

#include "platform/jobserver.h"

namespace kivo {

Scheduler::Scheduler(JobRunner& runner, Jobserver* pool, unsigned max_jobs)
    : runner_(runner), pool_(pool), max_jobs_(max_jobs < 1 ? 1 : max_jobs) {
    runner_.before_next_line = [this](JobId id) {
        auto found = running_.find(id);
        if (found != running_.end() && before_start) before_start(found->second.owner);
    };
}

void Scheduler::submit(const JobRequest& request) {
    if (stop_code_) return;
    ready_.push_back(request);
    if (progress) progress->submitted();
    std::vector<JobDone> none;
    start_ready(false, none);
}

// Every make may run one job on its own; each further one needs a token:
// one kept from a job that ended, or a new one from the pool.
bool Scheduler::take_slot() {
    if (running_.empty()) return true;
    if (running_.size() >= max_jobs_) return false;
    if (!pool_ || pool_->held() >= running_.size()) return true;
    return pool_->try_take();
}

void Scheduler::give_back_spare_tokens() {
    if (!pool_) return;
    std::size_t needed = running_.empty() ? 0 : running_.size() - 1;
    while (pool_->held() > needed) pool_->give_back();
}

// Only jobs run in make itself change its macros, and they run from the
// front of the queue: the lines of the next job expand now as they will
// when it starts.
void Scheduler::look_at_lines(JobRequest& next) {
    if (next.looked_at) return;
    next.looked_at = true;
    if (next.alone || !lines_run_alone) return;
    if (before_start) before_start(next.owner);
    next.alone = lines_run_alone(*next.target);
}

void Scheduler::start_ready(bool alone_too, std::vector<JobDone>& done) {
    while (!ready_.empty() && !stop_code_) {
        JobRequest& next = ready_.front();
        look_at_lines(next);
        if (next.alone) {
            // It waits until nothing else runs, and nothing starts beside it.
            if (!alone_too || !running_.empty()) return;
            JobRequest request = next;
            ready_.pop_front();
            if (before_start) before_start(request.owner);
            if (progress) progress->erase();  // its commands write to the terminal
            give_back_spare_tokens();         // its commands may start a make that shares the pool
            JobResult result = runner_.run_here(request.target);
            if (result.ends_make) {
                stop_code_ = result.ends_make;
                ready_.clear();
            }
            if (progress) progress->ended(*request.target, idle());
            done.push_back({request.owner, request.target, result});
            continue;
        }
        if (!take_slot()) return;
        JobRequest request = next;
        ready_.pop_front();
        if (before_start) before_start(request.owner);
        std::optional<JobId> id = runner_.start(request.target);
        if (id) {
            running_.emplace(*id, request);
            if (progress) progress->started(*request.target);
            continue;
        }
        give_back_spare_tokens();
        if (!running_.empty() || !alone_too) {
            ready_.push_front(request);  // tried again when a job has ended
            return;
        }
        // No job can be started at all: the commands run here.
        if (progress) progress->erase();
        JobResult result = runner_.run_here(request.target);
        if (result.ends_make) {
            stop_code_ = result.ends_make;
            ready_.clear();
        }
        if (progress) progress->ended(*request.target, idle());
        done.push_back({request.owner, request.target, result});
    }
}

// The token of a job that ended is kept for the next start, which usually
// follows at once; spare tokens go back before make waits or runs
// anything itself, and when nothing runs any more.
void Scheduler::ended(JobId id, const JobResult& result, std::vector<JobDone>& done) {
    auto found = running_.find(id);
    if (found == running_.end()) return;
    JobRequest request = found->second;
    running_.erase(found);
    if (running_.empty()) give_back_spare_tokens();
    if (progress) progress->ended(*request.target, idle() || stop_code_.has_value() || result.ends_make.has_value());
    if (result.ends_make && !stop_code_) {
        stop_code_ = result.ends_make;
        ready_.clear();
    }
    done.push_back({request.owner, request.target, result});
}

std::vector<JobDone> Scheduler::wait() {
    std::vector<JobDone> done;
    start_ready(true, done);
    if (!done.empty() || running_.empty()) return done;
    bool wants_token = pool_ && !ready_.empty() && !ready_.front().alone && running_.size() < max_jobs_;
    give_back_spare_tokens();
    for (const auto& [id, result] : runner_.wait(wants_token ? pool_ : nullptr)) ended(id, result, done);
    start_ready(false, done);
    return done;
}

std::vector<JobDone> Scheduler::poll() {
    std::vector<JobDone> done;
    if (running_.empty()) return done;
    std::vector<std::pair<JobId, JobResult>> reaped = runner_.reap_ended();
    if (reaped.empty()) return done;
    for (const auto& [id, result] : reaped) ended(id, result, done);
    start_ready(false, done);
    return done;
}

void Scheduler::finish_running() {
    ready_.clear();
    std::vector<JobDone> dropped;
    while (!running_.empty()) {
        give_back_spare_tokens();
        for (const auto& [id, result] : runner_.wait(nullptr)) ended(id, result, dropped);
    }
    give_back_spare_tokens();
}

void Scheduler::interrupt_all() {
    ready_.clear();
    for (const auto& entry : running_) runner_.interrupt(entry.first);
    finish_running();
}

}  // namespace kivo
