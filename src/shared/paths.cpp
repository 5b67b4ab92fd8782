/*
 * Joins a directory and a name; an empty directory leaves the name unchanged.
 */
#include "shared/paths.h"

namespace kivo {

std::string join_directory(std::string_view directory, std::string_view name) {
    std::string path(directory);
    if (!path.empty()) {
        char last = path.back();
        if (last != '\\' && last != '/' && last != ':') {
            // `a\b` gains `\`, while `a/b\c` and plain `a` gain `/`.
            bool dos_style = path.find('\\') != std::string::npos && path.find('/') == std::string::npos;
            path += dos_style ? '\\' : '/';
        }
    }
    path += name;
    return path;
}

}  // namespace kivo
