/*
 * Builds quoted JSON strings byte by byte. Bytes below 0x80 are copied or escaped one at a time;
 * from 0x80 up, utf8_length decides whether a whole sequence is copied or a single byte is
 * escaped.
 */
#include "make/linux/json_text.h"

#include <cstdio>

namespace kivo {
namespace {

// Length of the valid UTF-8 sequence at `at`, or 0.
std::size_t utf8_length(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    // This test must come before the loop, which reads up to `length` bytes; a sequence cut off by
    // the end of the text counts as invalid.
    if (length == 0 || at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    // Overlong forms, surrogates and values beyond U+10FFFF.
    unsigned char second = byte(at + 1);
    // Examples of what these four tests refuse, in order: E0 9F BF (U+07FF in three bytes), ED A0
    // 80 (the surrogate U+D800), F0 8F BF BF (U+FFFF in four bytes) and F4 90 80 80 (U+110000).
    if (lead == 0xE0 && second < 0xA0) return 0;
    if (lead == 0xED && second >= 0xA0) return 0;
    if (lead == 0xF0 && second < 0x90) return 0;
    if (lead == 0xF4 && second >= 0x90) return 0;
    return length;
}

void append_escape(std::string& out, unsigned value) {
    // Room for six characters and the final null; the callers pass a single byte, so four hex
    // digits are enough.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", value);
    out += buffer;
}

}  // namespace

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            std::size_t length = utf8_length(text, i);
            if (length) {
                out.append(text.substr(i, length));
                i += length;
            } else {
                append_escape(out, c);
                ++i;
            }
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            append_escape(out, c);
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    out += '"';
    return out;
}

}  // namespace kivo
