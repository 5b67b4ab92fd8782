#pragma once
// The small regular-expression engine behind the M, N and S modifiers and
// gendep's pattern scanning: a compiler producing one compiled program and
// a backtracking matcher that finds the leftmost match (closures longest
// first) and records where the match and groups 1-9 lie.
//
// Usage:
//   if (const char* message = regex_compile(pattern)) report_warning("regex: %s", message);
//   if (regex_match(word)) { auto whole = regex_group(0); ... }
//
// The escape character is shared_settings().regex_char, read when a pattern
// is compiled. One program and one group table serve the whole process.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace kivo {

// One-byte operations of the compiled program, each followed by its operands.
enum class RegexOp : unsigned char {
    END = 0,          // success at the current position
    CHAR = 1,         // operand: the character
    ANY = 2,          // any character
    CLASS = 3,        // operand: bitmap; a character whose bit is set
    NCLASS = 4,       // operand: bitmap; a character whose bit is clear
    BOL = 5,          // start of the text
    EOL = 6,          // end of the text
    GROUP_START = 7,  // operand: group number
    GROUP_END = 8,    // operand: group number
    BACKREF = 11,     // operand: group number
    CLOSURE = 12,     // operand: one CHAR/ANY/CLASS/NCLASS with operands, then END
};

inline constexpr std::size_t REGEX_PROGRAM_SIZE = 1024;
// A class has one bit for each of the 256 character codes.
inline constexpr std::size_t REGEX_CLASS_BYTES = 32;
inline constexpr int REGEX_GROUPS = 10;  // group 0 is the whole match
inline constexpr std::size_t REGEX_UNSET = static_cast<std::size_t>(-1);

struct RegexGroup {
    std::size_t start;  // offset of the first character
    std::size_t end;    // offset just past the last character
};

struct RegexState {
    // Zero bytes: a program of END alone, which matches nothing.
    std::array<unsigned char, REGEX_PROGRAM_SIZE> program{};
    bool have_previous = false;  // an empty pattern may reuse the program
    std::array<std::size_t, REGEX_GROUPS> group_start = unset_groups();
    std::array<std::size_t, REGEX_GROUPS> group_end = unset_groups();
    std::array<unsigned char, REGEX_CLASS_BYTES> class_bits{};  // class being built

    static constexpr std::array<std::size_t, REGEX_GROUPS> unset_groups() {
        std::array<std::size_t, REGEX_GROUPS> groups{};
        groups.fill(REGEX_UNSET);
        return groups;
    }
};

// The engine's state; tests reset it with `regex_state() = RegexState{}`.
RegexState& regex_state();

// Compiles `pattern` into the program. Returns nullptr on success, else one
// of the fixed messages ("Missing ]", "Unmatched \(", ...); after a failure
// the program matches nothing. An empty pattern keeps the previous
// successfully compiled program, or fails with "No previous regular
// expression" when there is none.
const char* regex_compile(std::string_view pattern);

// 1 when the program matches somewhere in `text`, else 0. On a match the
// group table holds offsets into `text`; after a failure every group is unset.
int regex_match(std::string_view text);

// Group n (0-9) of the last successful match; nullopt when it did not take
// part, when n is out of range, or after a failed match.
std::optional<RegexGroup> regex_group(int n);

// The text of group n within `text` (the text given to regex_match);
// empty when the group is not set.
std::string_view regex_group_text(std::string_view text, int n);

}  // namespace kivo
