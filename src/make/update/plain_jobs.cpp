/*
 * Carries a target's command list forward one line at a time, so that several lists can be under
 * way at once. begin_plain_job prepares the first line; next_plain_step settles the line that
 * ended and either prepares another, names the line from which run_rest_of_list can go on, or
 * gives the result. The status macro and the runner's reread flag exist once for all lists, so
 * each PlainJob keeps its own copies, put in force by enter and saved by leave around a step.
 */
#include "make/update/plain_jobs.h"

#include <utility>

#include "make/core/builtin_state.h"
#include "make/core/make_state.h"
#include "make/core/messages.h"
#include "make/exec/runner.h"
#include "make/update/dirsearch.h"
#include "make/update/walk.h"
#include "shared/macros.h"

namespace kivo {
namespace {

Macro* status_macro() { return builtin_state().dynamic.status; }

// The list's own state in force in make, and taken back afterwards: the
// lists make runs at once share its macros and its runner state.
void enter(const PlainJob& job) {
    if (Macro* status = status_macro()) status->value = job.status;
    runner_state().reread = job.reread;
}

void leave(PlainJob& job) {
    if (Macro* status = status_macro()) job.status = status->value.value_or("");
    job.reread = runner_state().reread;
}

// The next line that runs, from `line` on: lines that expand to nothing
// are passed over, as the runner passes them over.
PreparedLine prepare_from(Target* target, const ShellLine* line) {
    for (; line; line = line->next) {
        PreparedLine prepared = prepare_plain_line(target, line);
        if (prepared.kind != LineKind::empty) {
            // Tells next_plain_step where the rest of the list starts.
            if (prepared.kind == LineKind::other) prepared.command.line = line;
            return prepared;
        }
    }
    // No line left: callers read the empty kind as the end of the list.
    PreparedLine none;
    none.kind = LineKind::empty;
    return none;
}

CommandsResult made(const PlainJob& job, Target* target) {
    // A target whose time is still 0 is looked for again when search paths are in use.
    bool look_again = job.reread || (dir_search_state().search_paths_used && target->time == 0);
    return look_again ? CommandsResult::made_look_again : CommandsResult::made;
}

}  // namespace

std::optional<PlainJob> begin_plain_job(Target* target) {
    if (target->state & TS_FAILED) return std::nullopt;
    PlainJob job;
    // Set before the first line is prepared, because that line may already expand $(status).
    if (Macro* status = status_macro()) status->value.emplace("0");
    RunnerState& runner = runner_state();
    runner.executed = false;
    runner.reread = effective_attributes(*target) & ATTR_REREAD;
    PreparedLine first = prepare_from(target, target->commands);
    // Also the way out for a list in which no line is left to run.
    if (first.kind != LineKind::plain) return std::nullopt;
    job.command = std::move(first.command);
    // Saved after the preparation, so a reread flag raised by it is kept with the job.
    leave(job);
    return job;
}

PlainStep next_plain_step(PlainJob& job, StatusWord status) {
    PlainStep step;
    Target* target = job.command.target;
    // Comes before settling and preparing: both work on the shared status and reread flag, which
    // another list may have changed since this one's last step.
    enter(job);
    StatusWord word = settle_plain_command(job.command, status);
    if (!word.succeeded()) {
        // The list ends here: under -k the target has failed, else make ends.
        if (make_state().options.keep_going)
            step.result.failed = true;
        else
            step.result.ends_make = static_cast<int>(word.word());
        leave(job);
        return step;
    }
    // job.command is still the line that ended; it is replaced below only if the next one is plain
    // too.
    PreparedLine next = prepare_from(target, job.command.line->next);
    leave(job);
    switch (next.kind) {
        case LineKind::empty: step.result.made = static_cast<int>(made(job, target)); return step;
        case LineKind::plain:
            job.command = std::move(next.command);
            step.kind = PlainStep::Kind::start_line;
            return step;
        case LineKind::other:
            step.kind = PlainStep::Kind::run_rest;
            step.rest = next.command.line;
            return step;
    }
    return step;
}

CommandsResult run_rest_of_list(Target* target, const ShellLine* from) {
    run_lines(target, from);
    // A run-time conditional must be closed by the end of the list.
    if (run_time_if_level() != 0) make_fatal("unterminated run-time directive");
    if (target->state & TS_FAILED) return CommandsResult::not_made;
    RunnerState& runner = runner_state();
    // The same test as in made(), on the runner's own flag, since there is no PlainJob here.
    bool look_again = runner.reread || (dir_search_state().search_paths_used && target->time == 0);
    return look_again ? CommandsResult::made_look_again : CommandsResult::made;
}

}  // namespace kivo
