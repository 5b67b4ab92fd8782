#pragma once
// Temporary files, always created exclusively (mode 0600).
#include <optional>
#include <string>
#include <string_view>

namespace kivo {

// Creates a new empty file named prefix + six unique characters + suffix
// (for example prefix "/tmp/mk", suffix ".bat"); returns its name, or none
// when no unique name could be made.
std::optional<std::string> create_temp_file(std::string_view prefix, std::string_view suffix);

}  // namespace kivo
