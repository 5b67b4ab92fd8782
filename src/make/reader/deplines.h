#pragma once
// Dependency lines and special targets.
#include <string_view>

namespace kivo {

// Replaces the suffix list (.SUFFIXES); the empty text empties it.
void set_suffixes(std::string_view text);

}  // namespace kivo
