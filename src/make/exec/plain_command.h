#pragma once
// Under -j, a target whose commands are a single plain program start (no
// interpreter, batch or response file, redirection, directive, rule call
// or command of make's own) is started by make itself beside the other
// jobs, without a job process: the line is prepared here and its end is
// settled here, through the same stages the runner uses for every line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "make/core/targets.h"
#include "platform/status_word.h"

namespace kivo {

struct PlainCommand {
    Target* target = nullptr;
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

// The target's single line as a plain program start; none when it is
// anything else (then it runs as usual).
std::optional<PlainCommand> prepare_plain_command(Target* target);

// After the program ended: $(status), the report of a failure and the
// removal of a half-made target, as for any line. Answers the status that
// counts (success when the failure is ignored).
StatusWord settle_plain_command(const PlainCommand& command, StatusWord status);

}  // namespace kivo
