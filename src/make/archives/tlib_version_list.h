#pragma once
// The version a TLIB version text asks for: the text itself (`1.3`,
// `1.*`, `*-1`) or, for `@name`, the line a version list file holds for
// the library. List files may name further list files, four deep at most.
#include <optional>
#include <string_view>

#include "make/archives/tlib_version.h"

namespace kivo {

inline constexpr int TLIB_LIST_DEPTH = 4;

// None when a list file cannot be read, nests too deep or has no line
// for the library.
std::optional<TlibVersion> tlib_wanted_version(std::string_view text, std::string_view library_path);

}  // namespace kivo
