#pragma once
// The interpreter's own command line: optionally the flavour switch /OS2
// (or -OS2, any case), then a switch /C (or -C, /c, -c), possibly with the
// command glued to it, then the command line.
#include <optional>
#include <string>
#include <vector>

#include "kcmd/command_line.h"

namespace kivo {

inline constexpr const char* KCMD_USAGE = "Usage: kcmd [/OS2] /C command line";

struct Invocation {
    Flavour flavour = Flavour::dos;
    std::string line;
};

// The flavour and the line from the arguments after the program name;
// none when they do not have the form above.
std::optional<Invocation> read_invocation(std::vector<std::string> args);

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
