#include "make/reader/line_input.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "shared/settings.h"
#include "shared/words.h"

namespace kivo {

namespace {
// Where the characters that may start a comment, a continuation or a line
// end first appear from `from` on: eight characters are tested at a time.
std::size_t plain_run_end(std::string_view text, std::size_t from) {
    constexpr std::uint64_t ONES = 0x0101010101010101ull, HIGHS = 0x8080808080808080ull;
    auto has = [](std::uint64_t w, unsigned char c) {
        std::uint64_t x = w ^ (ONES * c);
        return (x - ONES) & ~x & HIGHS;  // a high bit where a byte of w is c (or past one that is)
    };
    std::size_t run = from;
    for (; run + 8 <= text.size(); run += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + run, 8);
        if (has(w, '\n') | has(w, '\\') | has(w, '#') | has(w, '\r') | has(w, 0x1A)) break;
    }
    for (; run < text.size(); ++run) {
        char ch = text[run];
        if (ch == '\n' || ch == '\\' || ch == '#' || ch == '\r' || ch == 0x1A) break;
    }
    return run;
}

bool ends_with_backslash(const std::string& s) { return !s.empty() && s.back() == '\\'; }
bool ends_with_white(const std::string& s) { return !s.empty() && is_white(s.back()); }
}  // namespace

bool LineReader::refill() {
    if (!file_) return false;
    std::size_t kept = text_.size() - pos_;
    // Not cleared first: a small makefile then touches only the memory
    // its text fills.
    if (capacity_ < kept + piece_) {
        capacity_ = kept + piece_;
        auto larger = std::make_unique_for_overwrite<char[]>(capacity_);
        if (kept > 0) std::memcpy(larger.get(), text_.data() + pos_, kept);
        buffer_ = std::move(larger);
    } else if (kept > 0) {
        std::memmove(buffer_.get(), text_.data() + pos_, kept);
    }
    pos_ = 0;
    long got = file_->read(buffer_.get() + kept, piece_);
    text_ = std::string_view(buffer_.get(), kept + (got > 0 ? static_cast<std::size_t>(got) : 0));
    if (got <= 0) file_.reset();
    return got > 0;
}

int LineReader::raw() {
    if (raw_back_ != NONE) {
        int c = raw_back_;
        raw_back_ = NONE;
        return c;
    }
    if (too_long_ || (pos_ >= text_.size() && !refill())) return END_OF_TEXT;
    if (++taken_ > limit_) {
        // A comment or run of continuations without end counts too.
        too_long_ = true;
        return END_OF_TEXT;
    }
    unsigned char c = static_cast<unsigned char>(text_[pos_++]);
    if (c == 0x1A) {  // Ctrl-Z ends the text, as on DOS
        pos_ = text_.size();
        file_.reset();
        return END_OF_TEXT;
    }
    if (c == '\r' && (pos_ < text_.size() || refill()) && text_[pos_] == '\n') {
        ++pos_;
        return '\n';
    }
    return c;
}

// The folding below is written as loops: nested comments and runs of
// continuation lines must not deepen the stack.
int LineReader::read_char(const std::string& stored) {
    if (logical_back_ != NONE) {
        int c = logical_back_;
        logical_back_ = NONE;
        return c;
    }
    int c = raw();
    if (c == '\\') {
        int d = raw();
        if (d == END_OF_TEXT) return END_OF_TEXT;
        if (d == '#') return '#';
        if (d == '\n') {
            if (ends_with_backslash(stored)) return '\n';  // `\\` at the end: no continuation
            ++continuation_lines_;
            int e = after_continuation(stored);
            if (ends_with_white(stored)) return e;
            logical_back_ = e;
            return ' ';
        }
        raw_back_ = d;
        return '\\';
    }
    if (c == '#') return skip_comment(stored);
    return c;
}

// Skips the white space (and comments, and further continuations) that
// follow a continuation; returns the first other character.
int LineReader::after_continuation(const std::string& stored) {
    for (;;) {
        int c = raw();
        if (c == '\\') {
            int d = raw();
            if (d == END_OF_TEXT) return END_OF_TEXT;
            if (d == '#') return '#';
            if (d == '\n') {
                if (ends_with_backslash(stored)) return '\n';
                ++continuation_lines_;
                continue;
            }
            raw_back_ = d;
            return '\\';
        }
        if (c == '#') return skip_comment(stored);
        if (c == END_OF_TEXT || c == '\n' || !is_white(static_cast<char>(c))) return c;
    }
}

// Drops a comment up to the line feed or the end of the text, which it
// returns; a backslash at the end of a comment line continues the comment.
int LineReader::skip_comment(const std::string& stored) {
    for (;;) {
        int c = raw();
        if (c == END_OF_TEXT || c == '\n') return c;
        if (c != '\\') continue;
        int d = raw();
        if (d == END_OF_TEXT) return END_OF_TEXT;
        if (d == '\n') {
            if (ends_with_backslash(stored)) return '\n';
            ++continuation_lines_;
        } else if (d != '#') {
            raw_back_ = d;
        }
    }
}

int LineReader::read_line(std::string& line) {
    line.clear();
    continuation_lines_ = 1;
    taken_ = 0;
    limit_ = MAX_LINE_SIZE;
    if (too_long_) return LINE_TOO_LONG;
    int c;
    for (;;) {
        // Plain runs go over in one piece; only the characters that may
        // start a comment, a continuation or a line end go one by one.
        if (raw_back_ == NONE && logical_back_ == NONE) {
            std::size_t run = plain_run_end(text_, pos_);
            if (run - pos_ > limit_ - std::min(taken_, limit_)) {
                too_long_ = true;
                return LINE_TOO_LONG;
            }
            taken_ += run - pos_;
            line.append(text_, pos_, run - pos_);
            pos_ = run;
        }
        c = read_char(line);
        if (too_long_) return LINE_TOO_LONG;
        if (c == '\n' || c == END_OF_TEXT) break;
        line.push_back(static_cast<char>(c));
    }
    std::size_t end = line.size();
    while (end > 0 && is_white(line[end - 1])) --end;
    line.resize(end);
    return c;
}

}  // namespace kivo
