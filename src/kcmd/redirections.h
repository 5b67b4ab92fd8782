#pragma once
// Redirections of a command that runs inside the interpreter (an
// internal command, a batch file, a group, or a program started from it):
// they apply to the interpreter's own handles for as long as it runs.
#include <string>
#include <vector>

#include "kcmd/command_line.h"
#include "platform/std_handles.h"

namespace kivo {

// Applies them in order; on failure reports the file ("File not found -
// x" for input, "File creation error - x" for output) and returns false.
bool apply_redirections(const std::vector<StageRedirection>& redirections, HandleRedirection& handles);

// The host name for a redirection target: the DOS device NUL (any case,
// with or without a colon or extension) is the null device.
std::string redirection_target(const std::string& name);

}  // namespace kivo
