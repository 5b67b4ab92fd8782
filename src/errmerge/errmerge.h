#pragma once
// errmerge: runs a command with standard error joined to standard output.
#include <string>
#include <vector>

#include "platform/spawn.h"

namespace kivo {

// The exit status when the command cannot be started.
inline constexpr int ERRMERGE_NOT_STARTED = 255;

// What would be started for `words` (the command and its arguments):
// nullopt when the program is not found. Batch files go through the
// command interpreter.
std::optional<SpawnRequest> errmerge_request(const std::vector<std::string>& words);

// The whole run; returns the exit status.
int errmerge_main(const std::vector<std::string>& words);

}  // namespace kivo
