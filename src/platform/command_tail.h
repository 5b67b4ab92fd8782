#pragma once
// A child's argument vector from its command tail, by the rules of the
// DOS C runtime: blanks (space, tab) separate words, double quotes group,
// and a backslash escapes a double quote (2n backslashes before a quote
// give n backslashes and the quote groups; 2n+1 give n and a literal
// quote). A backslash elsewhere is itself. No wildcard expansion.
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

std::vector<std::string> split_command_tail(std::string_view tail);

// The argument strings joined by single blanks, as a DOS parent passes
// them.
std::string join_command_tail(const std::vector<std::string>& arguments);

}  // namespace kivo
