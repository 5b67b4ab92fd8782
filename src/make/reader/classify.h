#pragma once
// Handling of one logical line: directive, include, macro definition,
// dependency line or shell line.
#include <string_view>

namespace kivo {

void classify_line(std::string_view text);

}  // namespace kivo
