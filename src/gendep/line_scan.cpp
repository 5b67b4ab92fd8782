/*
 * Classifies a line by its first deciding separator; a colon before other text, as in `C:\x`, is
 * passed over.
 */
#include "gendep/line_scan.h"

#include "shared/words.h"

namespace kivo::gendep {

LineScan scan_line(std::string_view text, char stop, bool stop_at_hash) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if ((stop != '\0' && c == stop) || (stop_at_hash && c == '#')) break;
        if (c == '=') return {LineShape::definition, i};
        if (c == ':') {
            char next = i + 1 < text.size() ? text[i + 1] : '\0';
            // In `A:=b` the colon does not count, so the `=` at position 2 decides.
            if (next == '\0' || next == ':' || next == ';' || is_white(next)) return {LineShape::rule, i};
        }
    }
    return {};
}

}  // namespace kivo::gendep
