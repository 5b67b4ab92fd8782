#pragma once
// Reading makefiles: files, included files and standard input, one
// logical line at a time, each handled the moment it is complete.
#include <string_view>

namespace kivo {

enum class MakefileRead { read, not_opened };

// Reads a makefile ("-" is standard input, named "stdin"). A name without
// an extension that cannot be opened is tried again with ".mak". When none
// can be opened, that is reported if `complain` is set.
MakefileRead read_makefile(std::string_view name, bool complain);

// Reads a whole text under the given name.
void read_stream(std::string_view text, std::string_view name);

// An include line: reads the named file (relative to the directory of
// the including file) and returns true; any other line returns false.
[[nodiscard]] bool do_include(std::string_view text);

}  // namespace kivo
