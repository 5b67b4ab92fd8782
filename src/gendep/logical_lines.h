#pragma once
// Logical lines of a template or initialisation file. A backslash escapes
// the next character (an escaped backslash escapes nothing); the first
// unescaped `#` starts the comment; an unescaped line feed ends the line
// and an escaped one continues it.
#include <cstddef>
#include <string>
#include <string_view>

namespace kivo::gendep {

struct LogicalLine {
    // As read, continuations, carriage returns and the final line feed
    // included: what is copied unchanged.
    std::string raw;
    // Cut at the comment, each backslash-line feed pair removed, trailing
    // white space trimmed: what is interpreted.
    std::string text;
    unsigned first_line = 0;  // physical line on which it starts
};

// Reads logical lines from a file's whole text. Carriage returns before
// line feeds are dropped from the text (not from the copy) and a Ctrl-Z
// ends the text, as in DOS text files.
class LineReader {
public:
    explicit LineReader(std::string_view content);
    // False when the text is used up.
    bool next(LogicalLine& line);

private:
    std::string_view content_;
    std::size_t pos_ = 0;
    unsigned line_number_ = 1;
};

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The text after its leading white space.
std::string_view skip_white(std::string_view text);

}  // namespace kivo::gendep
