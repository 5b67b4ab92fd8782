#pragma once
// The dispatch of one command line to what handles it.
#include "make/core/targets.h"
#include "make/exec/command_job.h"
#include "make/exec/line_status.h"

namespace kivo {

// Which stages follow the dispatch of a line.
enum class Handled {
    quietly,     // nothing to report: a directive, a line only shown, %set, %setenv
    by_list,     // a rule call or %do: the status of the list it ran
    as_command,  // a command or a failed directive: its status is noted, then reported
};

struct Dispatched {
    Handled how = Handled::quietly;
    LineStatus status;
};

// Runs one line: a directive (which may move `position`), a rule call,
// %do, %set or %setenv, the built-in echo, or a command started through
// the launcher.
Dispatched dispatch_line(CommandJob& job, CommandLine& line, const ShellLine** position);

}  // namespace kivo
