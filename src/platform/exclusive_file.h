#pragma once
// Creating a file under a name chosen earlier, exclusively: it fails when
// anything (a file, a link, a directory) already has the name.
#include <string_view>

namespace kivo {

// Creates a new empty file (mode 0600); false when the name is taken or
// the directory cannot be written.
bool create_exclusive_file(std::string_view name);

}  // namespace kivo
