#pragma once
// The run-time assignments %set (a macro) and %setenv (the environment
// of make and of every later child).
#include <string_view>

namespace kivo {

void set_line(std::string_view text);
void setenv_line(std::string_view text);

}  // namespace kivo
