#pragma once
// The interpreter's own command line: a switch /C (or -C, /c, -c),
// possibly with the command glued to it, then the command line.
#include <optional>
#include <string>
#include <vector>

namespace kivo {

// The command line to run, from the arguments after the program name;
// none when they do not start with the switch. A single argument is the
// line as it stands; several are joined again, quoting those that the
// splitting of the command tail must have unquoted, so that the line
// reads as it was written.
std::optional<std::string> command_from_arguments(const std::vector<std::string>& args);

// One argument quoted so that the DOS runtime's splitting gives it back:
// double quotes around it, `"` as `\"`, backslashes before a quote doubled.
std::string quote_argument(const std::string& word);

}  // namespace kivo
