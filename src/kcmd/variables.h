#pragma once
// Environment variables as the DOS interpreter sees them: names without
// regard to case, new names in upper case.
#include <optional>
#include <string>
#include <string_view>

namespace kivo {

// The exact name first, then any name equal without case.
std::optional<std::string> find_variable(std::string_view name);
// Changes the variable found as above, or makes a new upper-case one.
void set_variable(std::string_view name, std::string_view value);
void unset_variable(std::string_view name);

}  // namespace kivo
