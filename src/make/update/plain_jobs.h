#pragma once
// Under -j, make runs a target's command list itself while its lines are
// plain program starts: one line at a time, each expanded when the line
// before it has ended (with the target's dynamic macros in force) and
// settled as the runner settles it. The first line that is anything else
// and the lines after it run in a job process.
#include <optional>
#include <string>

#include "make/core/targets.h"
#include "make/exec/plain_command.h"
#include "make/update/scheduler.h"
#include "make/update/walk.h"
#include "platform/status_word.h"

namespace kivo {

struct PlainJob {
    PlainCommand command;      // the line running now
    std::string status = "0";  // the list's own $(status)
    bool reread = false;       // a `=` line or .REREAD so far
};

// The list's start as run_target_commands starts it, and its first line
// to run; none when that line is not a plain program start (the whole
// list then runs in a job process).
std::optional<PlainJob> begin_plain_job(Target* target);

// What follows the end of a line.
struct PlainStep {
    enum class Kind {
        start_line,  // `job.command` is the next line, prepared
        run_rest,    // `rest` and the lines after it run in a job process
        ended,       // the list is over: `result`
    } kind = Kind::ended;
    const ShellLine* rest = nullptr;
    JobResult result;
};

// Settles the line that ended with `status` and prepares the next one.
// The target's dynamic macros are to be in force already.
PlainStep next_plain_step(PlainJob& job, StatusWord status);

// The lines from `from` on as run_lines runs them, in a job process that
// carries on a list make began; the list's end as run_target_commands
// answers it.
CommandsResult run_rest_of_list(Target* target, const ShellLine* from);

}  // namespace kivo
