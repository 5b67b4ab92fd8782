#pragma once
// Reading makefiles into logical lines.
#include <string_view>

namespace kivo {

// Reads a makefile; `complain` reports a file that cannot be opened.
void read_makefile(std::string_view name, bool complain);

}  // namespace kivo
