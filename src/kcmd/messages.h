#pragma once
// The interpreter's own reports, one line each on standard error.
#include <string_view>

namespace kivo {

void say(std::string_view message);

}  // namespace kivo
