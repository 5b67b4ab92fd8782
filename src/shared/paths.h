#pragma once
// Joining a directory and a name the way makefiles expect: nothing is
// added after `\`, `/` or `:`; otherwise `\` when the directory is written
// with `\` only, else `/`.
#include <string>
#include <string_view>

namespace kivo {

std::string join_directory(std::string_view directory, std::string_view name);

// A leading `\` or `/` makes a name absolute.
inline bool starts_with_separator(std::string_view name) {
    return !name.empty() && (name[0] == '\\' || name[0] == '/');
}

}  // namespace kivo
