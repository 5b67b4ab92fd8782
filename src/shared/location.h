#pragma once
// The file and line that reports and definitions name: a makefile being
// read, the pseudo-names "command" and "internal", or none.
#include <string_view>

namespace kivo {

struct SourceLocation {
    const char* where = nullptr;  // none when nullptr
    unsigned line = 0;
};

SourceLocation& current_location();

// A copy of a name that lives until the process ends (names of makefiles
// are kept as the origin of definitions). Equal names share one copy.
const char* keep_name(std::string_view name);

}  // namespace kivo
