#pragma once
// DOS wildcard matching of directory entries: `*` and `?`, without regard
// to case; a pattern ending in `.*` also matches names without extension.
#include <string_view>

namespace kivo {

bool dos_wildcard_match(std::string_view pattern, std::string_view name);
bool has_wildcards(std::string_view pattern);

}  // namespace kivo
