/*
 * Builds a target name by splitting pattern and name at their last dots, merging like parts and
 * joining the results.
 */
#include "kcmd/name_pattern.h"

namespace kivo {
namespace {

struct Parts {
    std::string_view base, extension;
};

Parts split(std::string_view name) {
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// Both texts are read at the same index, so `?` past the end of the source adds nothing, and
// pattern text after `*` is ignored: `a*z` on `bcd` gives `acd`.
std::string merge(std::string_view pattern, std::string_view source) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '*') {
            if (i < source.size()) out += source.substr(i);
            break;
        }
        if (c == '?') {
            if (i < source.size()) out += source[i];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string apply_name_pattern(std::string_view pattern, std::string_view name) {
    Parts p = split(pattern), n = split(name);
    std::string result = merge(p.base, n.base);
    std::string extension = merge(p.extension, n.extension);
    // An empty extension drops the dot too: `*.` on `x.c` gives `x`.
    if (!extension.empty()) result += "." + extension;
    return result;
}

}  // namespace kivo
