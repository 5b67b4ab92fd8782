/*
 * Splits a text into logical lines, building two forms of each in one pass: the raw copy and the
 * text to interpret. Each call to next() goes on where the last one stopped and refills the
 * caller's buffers.
 */
#include "gendep/logical_lines.h"

#include "gendep/streams.h"
#include "shared/location.h"
#include "shared/settings.h"
#include "shared/words.h"

namespace kivo::gendep {

std::string_view skip_white(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_white(text[i])) ++i;
    return text.substr(i);
}

LineReader::LineReader(std::string_view content) : content_(content) {
    std::size_t end = content_.find('\x1a');
    if (end != std::string_view::npos) content_ = content_.substr(0, end);
}

bool LineReader::next(LogicalLine& line) {
    line.raw.clear();
    line.text.clear();
    line.first_line = line_number_;
    // A final line feed does not produce an extra empty line; an empty line within the text
    // returns true with empty text.
    if (pos_ >= content_.size()) return false;
    bool in_comment = false;
    // Takes one character; a carriage return before a line feed is read as
    // the line feed alone, and the copy keeps it.
    auto take = [&](char& c) {
        if (pos_ >= content_.size()) return false;
        c = content_[pos_++];
        // Because this happens for each character taken, a backslash before CR LF also sees a line
        // feed and continues the line.
        if (c == '\r' && pos_ < content_.size() && content_[pos_] == '\n') {
            line.raw += '\r';
            c = content_[pos_++];
        }
        return true;
    };
    char c;
    const std::size_t limit = MAX_LINE_SIZE;
    while (take(c)) {
        // Continuations join lines without end; the whole stays bounded.
        if (line.raw.size() >= limit)
            line_too_long(current_location().where ? current_location().where : "", line.first_line);
        line.raw += c;
        if (c == '\n') {
            ++line_number_;
            break;
        }
        if (c == '\\') {
            char d;
            // A backslash as the very last character has nothing to escape and stands for itself.
            if (!take(d)) {
                if (!in_comment) line.text += c;
                break;
            }
            line.raw += d;
            if (d == '\n') {
                // The physical line is still counted, so first_line of later lines stays right.
                // in_comment is kept too: a comment that ends in a backslash goes on in the next
                // physical line.
                ++line_number_;  // a continuation: the pair leaves no trace
                continue;
            }
            if (!in_comment) {
                line.text += c;
                line.text += d;
            }
            continue;
        }
        if (c == '#') in_comment = true;
        if (!in_comment) line.text += c;
    }
    std::size_t end = line.text.size();
    while (end > 0 && is_white(line.text[end - 1])) --end;
    line.text.resize(end);
    return true;
}

}  // namespace kivo::gendep
