/*
 * Settles how many jobs may run at once and connects the run to a jobs pool. setup_parallel comes
 * first: it joins the parent's pool or creates one and records the limit in the run's
 * ParallelState. parallel_scheduler then builds the scheduler on first demand and answers none
 * while the limit is 1 or make is ending. pass_pool_to_children switches the pool's inheritance
 * and MAKEFLAGS together, and end_jobs, installed as a hook, stops new jobs when make exits.
 */
#include "make/update/parallel.h"

#include <string>

#include "make/core/flavour.h"
#include "make/core/make_exit.h"
#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "make/core/messages.h"
#include "make/exec/batch.h"
#include "make/exec/job_lines.h"
#include "make/update/job_processes.h"
#include "make/update/progress_line.h"
#include "make/update/scheduler.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/job_process.h"
#include "platform/jobserver.h"
#include "platform/signals.h"
#include "shared/macros.h"

namespace kivo {

// An interrupt sent to make alone reaches every running job directly.
static_assert(MAX_JOBS < FORWARDING_CAPACITY);

namespace {

void flush_console() {
    console().flush_output();
    console().flush_error();
}

// The options and attributes under which every job would run alone: the
// walk goes one target after another, exactly as without -j.
bool everything_serial() {
    const MakeOptions& o = make_state().options;
    if (o.no_execute || o.touch_only || o.query_only) return true;
    if (!OS2_BUILD && (o.overlay_exec || o.miser)) return true;
    std::uint16_t global = target_table().global_attributes;
    if (global & ATTR_NOTPARALLEL) return true;
    return !OS2_BUILD && (global & ATTR_MISER);
}

// A marker file named by the makefiles (or the command line) would be
// shared by every batch file.
bool marker_is_shared() {
    if (OS2_BUILD) return false;
    Macro* marker = macro_find("MAKE_ERR");
    // A value that comes from the environment, or ranks below it, does not count as shared.
    return marker && marker->precedence > PREC_ENVIRONMENT;
}

// With 4 jobs this gives `-j4 --jobserver-auth=` followed by the pool's argument; without a count,
// only the second part.
std::string pool_flags(std::optional<unsigned> jobs, const Jobserver& pool) {
    std::string flags = jobs ? "-j" + std::to_string(*jobs) + " " : std::string();
    return flags + "--jobserver-auth=" + pool.auth_argument();
}

// make_exit under -j: a job process reports the code and ends; make
// itself starts no more jobs and waits for the running ones.
void end_jobs(int code) {
    if (in_job_process()) {
        remove_pending_batch_files();
        flush_console();
        JobReport report;
        report.status = code;
        report.ends_make = 1;
        end_job_process(report);
    }
    ParallelState& state = parallel_state();
    // Set before the wait, so parallel_scheduler already answers none while the last jobs finish.
    state.stopped = true;
    if (state.scheduler) state.scheduler->finish_running();
}

}  // namespace

ParallelState& parallel_state() { return *make_run().parallel; }

ParallelState::ParallelState() = default;
ParallelState::~ParallelState() = default;

void setup_parallel() {
    ParallelState& state = parallel_state();
    const MakeOptions& o = make_state().options;
    JobserverAuth auth = parse_jobserver_auth(environment().get("MAKEFLAGS").value_or(""));
    bool join = auth.form != JobserverAuth::Form::none;
    // A -j on the command line beats the parent's pool; make then goes on as if none had been
    // passed, with a pool of its own if -j is above 1.
    if (join && o.jobs_on_command_line) {
        make_warning("-j%u given: the jobs of the parent make are not shared", o.jobs);
        join = false;
    }
    // The returns below that give up on parallel work rely on this: with 1 the walk stays
    // sequential.
    state.jobs = 1;
    if ((!join && o.jobs <= 1) || everything_serial()) return;
    state.joined = join;
    if (join) {
        Jobserver::JoinError error;
        state.pool = Jobserver::join(auth, error);
        if (!state.pool) {
            if (error == Jobserver::JoinError::not_passed)
                make_warning("the parent make passed no jobs pool on: one job at a time");
            else
                make_warning("can't use the jobs pool of the parent make: one job at a time");
            return;
        }
        // The shared pool's tokens do the limiting here, so the own limit is just the highest
        // allowed.
        state.jobs = MAX_JOBS;
        state.makeflags = pool_flags(auth.jobs, *state.pool);
    } else {
        state.jobs = o.jobs;
        state.pool = Jobserver::create(o.jobs);
        // If no pool could be created the jobs still run in parallel; makeflags stays empty and
        // pass_pool_to_children does nothing.
        if (state.pool) state.makeflags = pool_flags(o.jobs, *state.pool);
    }
    if (!open_job_reports()) {
        state.jobs = 1;
        state.pool.reset();
        return;
    }
    // Reached only when parallel jobs are possible; the earlier returns leave the end_jobs hook
    // uninstalled.
    set_active_jobserver(state.pool.get());
    watch_children();
    run_hooks().end_jobs = end_jobs;
}

Scheduler* parallel_scheduler() {
    ParallelState& state = parallel_state();
    if (state.jobs <= 1 || state.stopped) return nullptr;
    if (!state.scheduler) {
        JobRunner* runner = state.runner;
        if (!runner) {
            state.process_runner = make_process_job_runner();
            runner = state.process_runner.get();
        }
        state.scheduler = std::make_unique<Scheduler>(*runner, state.pool.get(), state.jobs);
        // The marker macro is looked up at each call, not once here, so a definition that changes
        // during the run is taken into account.
        state.scheduler->lines_run_alone = [](const Target& target) {
            return commands_must_run_alone(target, marker_is_shared());
        };
        // A runner set from outside gets no progress line.
        if (!state.runner) setup_progress_line(*state.scheduler);
    }
    return state.scheduler.get();
}

bool job_runs_alone(const Target& target) {
    std::uint16_t e = effective_attributes(target);
    if (e & ATTR_NOTPARALLEL) return true;
    if (!OS2_BUILD && (e & ATTR_MISER)) return true;
    return target.name == ".BEFORE" || target.name == ".AFTER";
}

void pass_pool_to_children(bool on) {
    ParallelState& state = parallel_state();
    // Calls do not nest: a repeated `on` is ignored. Otherwise it would save the pool's own
    // MAKEFLAGS as the value to restore.
    if (!state.pool || state.makeflags.empty() || state.passing == on) return;
    state.passing = on;
    state.pool->set_inherited(on);
    Environment& env = environment();
    if (on) {
        // Stays empty when MAKEFLAGS was not set, which tells the `off` call to unset the variable
        // instead of restoring a value.
        state.saved_makeflags = env.get("MAKEFLAGS");
        env.set("MAKEFLAGS", state.makeflags);
    } else if (state.saved_makeflags) {
        env.set("MAKEFLAGS", *state.saved_makeflags);
    } else {
        env.unset("MAKEFLAGS");
    }
}

}  // namespace kivo
