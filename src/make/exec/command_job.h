#pragma once
// One target's command list as it runs, and one line of it: the state the
// runner's stages pass to each other instead of keeping it in globals.
#include <cstdint>
#include <optional>
#include <string>

#include "make/core/targets.h"
#include "make/exec/line_status.h"
#include "make/exec/runner.h"
#include "make/reader/directives.h"
#include "platform/signals.h"

namespace kivo {

struct CommandJob {
    Target* target = nullptr;
    std::uint16_t attributes = 0;  // the target's effective attributes
    int silent = 0;                // every line's `@` count before its own prefixes
    int ignore = 0;                // every line's `-` count before its own prefixes
    RunTimeLevels opened;          // the run-time levels open before the list
    RunnerState* result = nullptr;
    StatusWord last;  // the status of the last line handled
};

// Counts interrupts (instead of ending make) while a command runs and
// until its failure has been dealt with; the handler before comes back
// afterwards.
class InterruptCounting {
public:
    InterruptCounting();
    ~InterruptCounting();
    InterruptCounting(const InterruptCounting&) = delete;
    InterruptCounting& operator=(const InterruptCounting&) = delete;

private:
    InterruptHandler previous_ = nullptr;
};

// A line expanded and without its prefixes, with the counts it runs with.
struct CommandLine {
    std::string text;
    int silent = 0;
    int ignore = 0;
    bool miser = false;
    bool make_line = false;  // run even under -n (the MAKE attribute or $(MAKE))
    std::optional<InterruptCounting> counting;
};

}  // namespace kivo
