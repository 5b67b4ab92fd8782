#pragma once
// Macro expansion of texts.
#include <string>
#include <string_view>

namespace kivo {

// The full expansion of a text (every reference replaced).
std::string expand_text(std::string_view text);

}  // namespace kivo
