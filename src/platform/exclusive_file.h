#pragma once
// Creating a file under a name chosen earlier, exclusively: it fails when
// anything (a file, a link, a directory) already has the name.
#include <string_view>

#include "platform/tempfile.h"

namespace kivo {

// Creates a new empty file (mode 0600, or `mode` less the umask for a
// file that is the user's own, such as a new makefile) and keeps its
// descriptor; error EEXIST when the name is taken.
TempFileResult create_exclusive_file(std::string_view name, unsigned mode = 0600);

}  // namespace kivo
