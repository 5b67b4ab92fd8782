#include "make/update/job_processes.h"

#include <unordered_map>

#include "make/core/make_exit.h"
#include "make/core/make_state.h"
#include "make/core/messages.h"
#include "make/exec/batch.h"
#include "make/update/parallel.h"
#include "make/update/progress_line.h"
#include "make/update/walk.h"
#include "platform/console.h"
#include "platform/held_statuses.h"
#include "platform/job_process.h"
#include "platform/jobserver.h"
#include "platform/output_capture.h"
#include "platform/signals.h"

namespace kivo {
namespace {

void flush_console() {
    console().flush_output();
    console().flush_error();
}

// Inside the job process: the commands as a single make runs them.
JobReport run_job(Target* target) {
    // Between lines an interrupt ends the job as it would end make.
    set_interrupt_handler(on_interrupt);
    // One that came while the job process started ends it now.
    if (make_state().interrupt_count) on_interrupt();
    // Its own batch file and marker, the marker named in its own environment.
    batch_state().environment_ready = false;
    pass_pool_to_children(true);
    JobReport report;
    report.made = static_cast<std::uint8_t>(run_target_commands(target));
    report.failed = (target->state & TS_FAILED) ? 1 : 0;
    flush_console();
    return report;
}

JobResult result_of(const EndedJob& ended, const Target& target) {
    JobResult result;
    if (ended.report) {
        result.made = ended.report->made;
        result.failed = ended.report->failed;
        if (ended.report->ends_make) result.ends_make = ended.report->status;
        return result;
    }
    // The job process itself died (killed from outside): its target failed.
    make_warning("job for `%s' ended without a report", target.file_name().c_str());
    result.failed = true;
    if (!make_state().options.keep_going) result.ends_make = static_cast<int>(ended.status_word);
    return result;
}

class ProcessJobRunner final : public JobRunner {
public:
    std::optional<JobId> start(Target* target) override {
        // Files change from now on: make looks their times up afresh.
        release_held_statuses();
        std::unique_ptr<OutputCapture> capture = OutputCapture::create();
        if (!capture) return std::nullopt;
        flush_console();
        std::optional<pid_t> pid = start_job_process(capture.get(), [target] { return run_job(target); });
        if (!pid) return std::nullopt;
        running_.emplace(*pid, Running{target, std::move(capture)});
        return *pid;
    }

    JobResult run_here(Target* target) override {
        pass_pool_to_children(true);
        JobResult result;
        result.made = static_cast<int>(run_target_commands(target));
        result.failed = target->state & TS_FAILED;
        pass_pool_to_children(false);
        return result;
    }

    std::vector<std::pair<JobId, JobResult>> wait(const Jobserver* pool) override {
        std::vector<std::pair<JobId, JobResult>> ended;
        collect(ended);
        if (!ended.empty()) return ended;
        wait_for_token_or_child(pool);
        collect(ended);
        return ended;
    }

    void interrupt(JobId id) override { interrupt_job_process(static_cast<pid_t>(id)); }

private:
    struct Running {
        Target* target;
        std::unique_ptr<OutputCapture> capture;
    };
    std::unordered_map<pid_t, Running> running_;

    // Each job's block goes out when it has ended, its status messages
    // (written by the job itself) last.
    void collect(std::vector<std::pair<JobId, JobResult>>& ended) {
        for (const EndedJob& job : collect_ended_jobs()) {
            auto found = running_.find(job.pid);
            if (found == running_.end()) continue;
            flush_console();
            if (ProgressLine* line = parallel_state().progress.get()) line->erase();
            found->second.capture->replay();
            ended.emplace_back(job.pid, result_of(job, *found->second.target));
            running_.erase(found);
        }
    }
};

}  // namespace

std::unique_ptr<JobRunner> make_process_job_runner() { return std::make_unique<ProcessJobRunner>(); }

}  // namespace kivo
