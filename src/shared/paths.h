#pragma once
// Joining a directory and a name the way makefiles expect: nothing is
// added after `\`, `/` or `:`; otherwise `\` when the directory is written
// with `\` only, else `/`.
#include <cstddef>
#include <string>
#include <string_view>

namespace kivo {

std::string join_directory(std::string_view directory, std::string_view name);

// A leading `\` or `/` makes a name absolute.
inline bool starts_with_separator(std::string_view name) {
    return !name.empty() && (name[0] == '\\' || name[0] == '/');
}

// `\`, `/` and `:` end a directory part. A plain loop: the names are short
// and a search for any of three characters costs more per character.
inline bool is_path_separator(char c) { return c == '\\' || c == '/' || c == ':'; }

// The position of the last separator; npos when there is none.
inline std::size_t last_separator(std::string_view name) {
    for (std::size_t i = name.size(); i > 0; --i)
        if (is_path_separator(name[i - 1])) return i - 1;
    return std::string_view::npos;
}

inline bool has_directory_part(std::string_view name) {
    for (char c : name)
        if (is_path_separator(c)) return true;
    return false;
}

}  // namespace kivo
