#pragma once
// Where the OS/2 build starts programs differently: every command goes to
// the command interpreter, which does its own redirections.
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// The interpreter with its switch, the program name and the arguments.
int os2_spawn(std::string_view program, const std::vector<std::string>& arguments);

// A response-file argument text cut at its first `>` not escaped by a
// backslash: the text before goes into the file, the redirection stays on
// the command line (returned, without the `>`; empty when there is none).
std::string os2_split_redirection(std::string& arguments);

}  // namespace kivo
