#pragma once
// Logical lines of a makefile text: comments dropped, continuation lines
// joined, CR before LF dropped, and a Ctrl-Z ending the text.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/fs.h"

namespace kivo {

inline constexpr int END_OF_TEXT = -1;
// read_line's answer for a line longer than MAX_LINE_SIZE
// (counting what comments and continuations take up too): nothing more
// is read.
inline constexpr int LINE_TOO_LONG = -3;

class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}
    // Reads the file piece by piece, so a big makefile is never held whole.
    explicit LineReader(std::unique_ptr<OpenFile> file, std::size_t piece = 64 * 1024)
        : file_(std::move(file)), piece_(piece) {}

    // Reads the next logical line into `line` without its trailing white
    // space; returns '\n' or END_OF_TEXT, whichever ended it, or
    // LINE_TOO_LONG. Leading white space stays (it marks shell lines).
    int read_line(std::string& line);

    // Physical lines the last logical line spans.
    unsigned continuation_lines() const { return continuation_lines_; }

private:
    // Brings in the next piece of the file; false at its end.
    bool refill();
    int raw();
    int read_char(const std::string& stored);
    int after_continuation(const std::string& stored);
    int skip_comment(const std::string& stored);

    static constexpr int NONE = -2;
    std::string_view text_;
    std::unique_ptr<OpenFile> file_;  // none when the text is given whole
    std::unique_ptr<char[]> buffer_;  // the piece being read
    std::size_t capacity_ = 0;
    std::size_t piece_ = 0;
    std::size_t pos_ = 0;
    int raw_back_ = NONE;      // a raw character to read again
    int logical_back_ = NONE;  // a finished character to hand out as it is
    unsigned continuation_lines_ = 1;
    std::size_t taken_ = 0;  // characters read for the current logical line
    std::size_t limit_ = 0;
    bool too_long_ = false;
};

}  // namespace kivo
