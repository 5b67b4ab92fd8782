#pragma once
// Under -j, the lines of a target that are plain program starts (no
// interpreter, batch or response file, redirection, directive, rule call
// or command of make's own; in the OS/2 build, which gives every line to
// the interpreter, the interpreter started on a line that is none of
// make's own) are started by make itself beside the other jobs, one after
// another, without a job process: each line is prepared here as it is
// next to run and its end is settled here, through the same stages the
// runner uses for every line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "make/core/targets.h"
#include "platform/status_word.h"

namespace kivo {

struct PlainCommand {
    Target* target = nullptr;
    const ShellLine* line = nullptr;  // the line of the target's list
    std::uint16_t attributes = 0;
    int job_silent = 0;  // the target's own `@` and `-` counts
    int job_ignore = 0;
    std::string text;  // the line as expanded, without prefixes
    int silent = 0;
    int ignore = 0;
    bool reread = false;  // `=` or .REREAD: its time is looked up again
    bool shown = false;   // the line is echoed
    std::string program;  // the file to start
    std::vector<std::string> argv;
};

// What a line of a target's list is, once expanded.
enum class LineKind {
    plain,  // a plain program start: `command` says how
    empty,  // nothing to run: the runner goes on to the next line
    other,  // anything else: it runs as usual
};
struct PreparedLine {
    LineKind kind = LineKind::other;
    PlainCommand command;
};

// The line expanded now (with the target's dynamic macros in force) and
// looked at. Its `=` prefix is noted in the runner's state, as when the
// runner expands it.
PreparedLine prepare_plain_line(Target* target, const ShellLine* line);

// After the program ended: $(status), the report of a failure and the
// removal of a half-made target, as for any line. Answers the status that
// counts (success when the failure is ignored).
StatusWord settle_plain_command(const PlainCommand& command, StatusWord status);

}  // namespace kivo
