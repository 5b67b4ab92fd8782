#pragma once
// Reading a TLIB library (text or packed form) for the entry of a wanted
// version.
#include <optional>
#include <string_view>

#include "make/archives/tlib_version.h"
#include "platform/dostime.h"

namespace kivo {

// The date and time recorded in the entry `wanted` selects; none when the
// library cannot be read, is not a TLIB library, is damaged, or holds no
// such entry with a readable date.
std::optional<FileTime> tlib_select_version(std::string_view path, const TlibVersion& wanted);

}  // namespace kivo
