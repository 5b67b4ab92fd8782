#pragma once
// The small regular-expression engine behind the M, N and S modifiers and
// gendep's pattern scanning: a compiler producing one compiled program and
// a backtracking matcher that finds the leftmost match (closures longest
// first) and records where the match and groups 1-9 lie.
//
// Usage:
//   RegexCompilation compiled = regex_compile(pattern);
//   if (compiled.message) report_warning("regex: %s", compiled.message);
//   if (auto found = compiled.regex.match(word)) { auto whole = found->group(0); ... }
//
// The escape character is shared_settings().regex_char, read when a pattern
// is compiled. A compiled Regex is a value: several may live at once. The
// only state kept between compilations is the last program compiled
// successfully, which an empty pattern reuses.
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

using RegexProgram = std::array<unsigned char, REGEX_PROGRAM_SIZE>;

// Where groups 0-9 of one successful match lie, as offsets into the text
// that was matched.
class RegexMatch {
public:
    RegexMatch() { clear(); }

    // Group n (0-9); nullopt when it did not take part or n is out of range.
    [[nodiscard]] std::optional<RegexGroup> group(int n) const;

    // The text of group n within `text` (the text that was matched); empty
    // when the group is not set.
    [[nodiscard]] std::string_view group_text(std::string_view text, int n) const;

    void clear() {
        start.fill(REGEX_UNSET);
        end.fill(REGEX_UNSET);
    }

    std::array<std::size_t, REGEX_GROUPS> start;
    std::array<std::size_t, REGEX_GROUPS> end;
};

// One compiled program. A default Regex (a program of END alone) matches
// nothing.
class Regex {
public:
    Regex() = default;
    // A program as it stands, for tests of malformed programs.
    explicit Regex(const RegexProgram& program) : program_(program) {}

    // Where the program first matches in `text`, or nullopt.
    [[nodiscard]] std::optional<RegexMatch> match(std::string_view text) const;

    [[nodiscard]] const RegexProgram& program() const { return program_; }

private:
    RegexProgram program_{};
};

// A compiled program, or the compiler's message (then `regex` matches
// nothing).
struct RegexCompilation {
    Regex regex;
    const char* message = nullptr;  // nullptr on success
};

// What an empty pattern reuses: the last program compiled successfully.
struct RegexState {
    std::optional<Regex> previous;
};

// The engine's state, part of the current run.
RegexState& regex_state();

// Compiles `pattern`. On failure the message is one of the fixed ones
// ("Missing ]", "Unmatched \(", ...) and the previous program is forgotten.
// An empty pattern gives the previous successfully compiled program, or
// fails with "No previous regular expression" when there is none.
[[nodiscard]] RegexCompilation regex_compile(std::string_view pattern);

}  // namespace kivo
