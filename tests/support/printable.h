#pragma once
// Texts of test cases as they appear in test names: control characters,
// DEL and bytes from 0x80 on as escapes, so that a name is plain ASCII,
// short, and the same in every build.
#include <cstdio>
#include <string>
#include <string_view>

namespace kivo::testing {

inline std::string printable(std::string_view text) {
    std::string out;
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace kivo::testing
