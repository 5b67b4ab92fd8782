/*
 * Finds control characters in file names and turns such names away with a warning. The warning
 * shows the name in escaped form, so that it stays on one line itself.
 */
#include "gendep/file_names.h"

#include <algorithm>

#include "gendep/messages.h"

namespace kivo::gendep {
namespace {

bool is_control(char c) {
    auto byte = static_cast<unsigned char>(c);
    // Compared as an unsigned byte, since with a signed char the bytes from 0x80 up would be
    // negative and count as control characters.
    return byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::string escaped_name(std::string_view name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string shown;
    for (char c : name) {
        if (!is_control(c)) {
            shown += c;
            continue;
        }
        shown += '\\';
        switch (c) {
            case '\n': shown += 'n'; break;
            case '\r': shown += 'r'; break;
            case '\t': shown += 't'; break;
            default:
                shown += 'x';
                // High half first, two digits each time: byte 0x1B is shown as `\x1B`.
                shown += hex[(static_cast<unsigned char>(c) >> 4) & 0xF];
                shown += hex[static_cast<unsigned char>(c) & 0xF];
        }
    }
    return shown;
}

bool holds_control_character(std::string_view name) { return std::any_of(name.begin(), name.end(), is_control); }

bool refused_name(std::string_view name, const char* what) {
    if (!holds_control_character(name)) return false;
    gendep_warning("%s `%s' skipped: its name holds a control character", what, escaped_name(name).c_str());
    return true;
}

}  // namespace kivo::gendep
