#pragma once
// Dependency lines and the shell lines that follow them.
#include <string_view>

#include "make/core/targets.h"
#include "make/reader/suffixes.h"

namespace kivo {

// Targets and prerequisites as cut by the classifier; `kind` tells a `:`
// line from a `::` line.
void do_dependency_line(std::string_view targets, std::string_view prerequisites, RuleColons kind);

// Attaches one shell line to the targets of the last dependency line.
void add_shell_line(std::string_view text);

}  // namespace kivo
