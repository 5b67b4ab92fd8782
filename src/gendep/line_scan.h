#pragma once
// What a template line is: the first separator decides. A colon followed
// by a colon, a semicolon, white space or the end makes a rule line; an
// `=` makes a definition (`+=` appends, `:=` expands first).
#include <cstddef>
#include <string_view>

namespace kivo::gendep {

enum class LineShape { other, rule, definition };

struct LineScan {
    LineShape shape = LineShape::other;
    std::size_t position = 0;  // of the colon or the `=`
};

// `stop` (when not '\0') and, with `stop_at_hash`, a `#` end the scan
// before any separator is found.
LineScan scan_line(std::string_view text, char stop = '\0', bool stop_at_hash = false);

}  // namespace kivo::gendep
