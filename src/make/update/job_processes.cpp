#include "make/update/job_processes.h"

#include <unistd.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "make/core/builtin_state.h"
#include "make/core/make_exit.h"
#include "make/core/make_state.h"
#include "make/core/messages.h"
#include "make/exec/batch.h"
#include "make/exec/plain_command.h"
#include "make/exec/runner.h"
#include "make/update/dirsearch.h"
#include "make/update/parallel.h"
#include "make/update/plain_jobs.h"
#include "make/update/progress_line.h"
#include "make/update/walk.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/held_statuses.h"
#include "platform/job_process.h"
#include "platform/jobserver.h"
#include "platform/output_capture.h"
#include "platform/signals.h"
#include "shared/macros.h"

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

// Its echo goes first into the capture; its children get the pool.
std::optional<pid_t> start_plain(const OutputCapture& capture, const PlainCommand& plain) {
    if (plain.shown) {
        std::string echo = plain.text + "\n";
        if (::write(capture.output_fd(), echo.data(), echo.size()) < 0) return std::nullopt;
    }
    ParallelState& state = parallel_state();
    bool pass_pool = state.pool && !state.makeflags.empty();
    // The process's own entries are pointed at, not copied; MAKEFLAGS
    // names the pool instead.
    static std::vector<std::string> copies;
    static std::string makeflags;
    static std::vector<char*> envp;
    envp.clear();
    if (char* const* block = environment().process_block()) {
        for (char* const* e = block; *e; ++e) envp.push_back(*e);
    } else {
        copies = environment().entries();
        for (std::string& e : copies) envp.push_back(e.data());
    }
    if (pass_pool) {
        std::erase_if(envp, [](const char* e) { return std::string_view(e).starts_with("MAKEFLAGS="); });
        constexpr std::string_view name = "MAKEFLAGS=";
        if (makeflags.size() != name.size() + state.makeflags.size() || !makeflags.ends_with(state.makeflags))
            makeflags = std::string(name) + state.makeflags;
        envp.push_back(makeflags.data());
    }
    envp.push_back(nullptr);
    if (!pass_pool) return start_command_job(capture, plain.program, plain.argv, envp.data());
    return start_command_job(capture, plain.program, plain.argv, envp.data(),
                             {state.pool->read_fd(), state.pool->write_fd()});
}

// Inside the job process: the rest of a list make began itself.
JobReport run_rest(Target* target, const ShellLine* from) {
    set_interrupt_handler(on_interrupt);
    if (make_state().interrupt_count) on_interrupt();
    batch_state().environment_ready = false;
    pass_pool_to_children(true);
    JobReport report;
    report.made = static_cast<std::uint8_t>(run_rest_of_list(target, from));
    report.failed = (target->state & TS_FAILED) ? 1 : 0;
    flush_console();
    return report;
}

class ProcessJobRunner final : public JobRunner {
public:
    std::optional<JobId> start(Target* target) override {
        // Files change from now on: make looks their times up afresh.
        release_held_statuses();
        std::unique_ptr<OutputCapture> capture = take_capture();
        if (!capture) return std::nullopt;
        JobId id = next_id_++;
        if (std::optional<PlainJob> plain = begin_plain_job(target)) {
            if (std::optional<pid_t> pid = start_plain(*capture, plain->command)) {
                running_.emplace(*pid, Running{id, target, std::move(capture), std::move(plain)});
                return id;
            }
            // Not started: a job process reports it as a single make would.
            capture->clear();
        }
        flush_console();
        std::optional<pid_t> pid = start_job_process(capture.get(), [target] { return run_job(target); });
        if (!pid) {
            capture->clear();
            spare_captures_.push_back(std::move(capture));
            return std::nullopt;
        }
        running_.emplace(*pid, Running{id, target, std::move(capture), std::nullopt});
        return id;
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
        if (settling_) {
            give_up_settling(ended);
            return ended;
        }
        collect(ended);
        if (!ended.empty()) return ended;
        wait_for_token_or_child(pool);
        collect(ended);
        return ended;
    }

    std::vector<std::pair<JobId, JobResult>> reap_ended() override {
        std::vector<std::pair<JobId, JobResult>> ended;
        if (settling_)
            give_up_settling(ended);
        else if (take_child_ended_note())
            collect(ended);
        return ended;
    }

    void interrupt(JobId id) override {
        for (const auto& [pid, running] : running_)
            if (running.id == id) interrupt_job_process(pid);
    }

private:
    struct Running {
        JobId id;
        Target* target;
        std::unique_ptr<OutputCapture> capture;
        std::optional<PlainJob> plain;  // run by make itself, line by line
    };
    std::unordered_map<pid_t, Running> running_;
    JobId next_id_ = 1;
    // The job whose line make is settling, its next line expanding: when
    // that ends make (a fatal report), make waits for the running jobs
    // from inside it, and this one must be among those that end.
    struct Settling {
        JobId id;
        OutputCapture* capture;
        Console* make_console;
    };
    std::optional<Settling> settling_;

    // The job's block goes out, the report that ends make at its end.
    void give_up_settling(std::vector<std::pair<JobId, JobResult>>& ended) {
        Settling settling = *settling_;
        settling_.reset();
        set_console(settling.make_console);
        replay(*settling.capture);
        JobResult result;
        result.failed = true;
        result.ends_make = 1;
        ended.emplace_back(settling.id, result);
    }
    // Captures of ended jobs, emptied: the next jobs write into them.
    std::vector<std::unique_ptr<OutputCapture>> spare_captures_;

    std::unique_ptr<OutputCapture> take_capture() {
        if (spare_captures_.empty()) return OutputCapture::create();
        std::unique_ptr<OutputCapture> capture = std::move(spare_captures_.back());
        spare_captures_.pop_back();
        return capture;
    }

    // A line of a list make runs itself has ended: it is settled, its
    // messages going into the job's capture among its output, and the
    // next line starts (in a job process when it is not plain). None
    // while the list goes on.
    std::optional<JobResult> line_ended(Running& running, StatusWord status) {
        PlainJob& job = *running.plain;
        flush_console();
        Console& make_console = console();
        CaptureConsole into_capture(*running.capture);
        settling_ = Settling{running.id, running.capture.get(), &make_console};
        if (before_next_line) before_next_line(running.id);
        set_console(&into_capture);
        PlainStep step = next_plain_step(job, status);
        set_console(&make_console);
        settling_.reset();
        switch (step.kind) {
            case PlainStep::Kind::ended: return step.result;
            case PlainStep::Kind::start_line:
                if (std::optional<pid_t> pid = start_plain(*running.capture, job.command)) {
                    running_.emplace(*pid, std::move(running));
                    return std::nullopt;
                }
                // Not started: the job process reports it as a single make would.
                step.rest = job.command.line;
                break;
            case PlainStep::Kind::run_rest: break;
        }
        Target* target = running.target;
        const ShellLine* rest = step.rest;
        std::optional<pid_t> pid =
            start_job_process(running.capture.get(), [target, rest] { return run_rest(target, rest); });
        if (!pid) {
            make_warning("can't start a job for `%s'", target->file_name().c_str());
            JobResult failed;
            failed.failed = true;
            if (!make_state().options.keep_going) failed.ends_make = 1;
            return failed;
        }
        running.plain.reset();
        running_.emplace(*pid, std::move(running));
        return std::nullopt;
    }

    // Each job's block goes out when it has ended, its status messages
    // last: a job process writes its own, make writes those of the lines
    // it ran into the capture.
    void collect(std::vector<std::pair<JobId, JobResult>>& ended) {
        for (const EndedJob& job : collect_ended_jobs()) {
            auto found = running_.find(job.pid);
            if (found == running_.end()) continue;
            Running running = std::move(found->second);
            running_.erase(found);
            std::optional<JobResult> result;
            if (running.plain) {
                result = line_ended(running, StatusWord(job.status_word));
                if (!result) continue;  // its next line runs
                replay(*running.capture);
            } else {
                replay(*running.capture);
                result = result_of(job, *running.target);
            }
            ended.emplace_back(running.id, *result);
            spare_captures_.push_back(std::move(running.capture));
        }
    }

    static void replay(OutputCapture& capture) {
        flush_console();
        if (ProgressLine* line = parallel_state().progress.get()) line->erase();
        capture.replay();
    }
};

}  // namespace

std::unique_ptr<JobRunner> make_process_job_runner() { return std::make_unique<ProcessJobRunner>(); }

}  // namespace kivo
