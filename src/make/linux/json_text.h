#pragma once
// JSON string literals for the Linux-extension outputs.
#include <string>
#include <string_view>

namespace kivo {

// `text` as a JSON string, quotes included. Valid UTF-8 passes through;
// a byte that is not part of valid UTF-8 (a DOS code-page name) is shown
// as the character of the same number, so the result is always valid.
std::string json_string(std::string_view text);

}  // namespace kivo
