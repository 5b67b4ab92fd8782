#pragma once
// Reading makefiles: files, included files and standard input, one
// logical line at a time, each handled the moment it is complete.
#include <string_view>

namespace kivo {

// Reads a makefile ("-" is standard input, named "stdin"). A name without
// an extension that cannot be opened is tried again with ".mak". Returns
// 1 when a file was read, 0 when none could be opened (reported when
// `complain` is set).
int read_makefile(std::string_view name, bool complain);

// Reads a whole text under the given name.
void read_stream(std::string_view text, std::string_view name);

// An include line: reads the named file (relative to the directory of
// the including file) and returns 1; any other line returns 0.
int do_include(std::string_view text);

}  // namespace kivo
