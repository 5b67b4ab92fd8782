/*
 * Reads whole files or standard input into strings and ends the run with a message where that
 * fails. read_text_file does the reading and leaves a failure to its caller, while read_stream
 * turns it into the report and exit. Length is checked as the pieces arrive, before more is read.
 * parse_number stands apart and touches no file.
 */
#include "gendep/streams.h"

#include <climits>
#include <cstdio>
#include <memory>
#include <optional>

#include "gendep/messages.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "shared/settings.h"
#include "shared/words.h"

namespace kivo::gendep {

void stream_open_failure(std::string_view name, const char* mode) {
    // The system's text is fetched before anything is printed, as output could change the last
    // error.
    stream_open_failure(name, mode, last_error_text());
}

void stream_open_failure(std::string_view name, const char* mode, const std::string& system_text) {
    // A string_view need not end in a null character, which `%s` requires.
    std::string shown(name);
    gendep_warning("File `%s' can't be opened with mode `%s'", shown.c_str(), mode);
    print_error("%s: %s\n", shown.c_str(), system_text.c_str());
    console().flush_error();
    gendep_cleanup_exit(1);
}

void line_too_long(std::string_view name, unsigned line) {
    std::string shown(name);
    gendep_fatal("%s (line %u): Line too long (more than %zu bytes)", shown.c_str(), line, MAX_LINE_SIZE);
}

std::optional<std::string> read_text_file(std::string_view name, std::optional<std::uint64_t> expected_size,
                                          std::unique_ptr<OpenFile> opened) {
    std::unique_ptr<OpenFile> file = opened        ? std::move(opened)
                                     : name == "-" ? file_system().through_descriptor(0)
                                                   : file_system().open(name, OpenMode::read);
    if (!file) return std::nullopt;
    const std::size_t limit = MAX_LINE_SIZE;
    std::string content;
    std::size_t line_start = 0;  // where the line being read began
    unsigned lines = 1;
    char piece[65536];
    // Counts the lines of what was added from `at` on; a line past the
    // limit ends the run.
    auto take = [&](std::size_t at) {
        for (std::size_t nl; (nl = content.find('\n', at)) != std::string::npos; at = nl + 1) {
            line_start = nl + 1;
            ++lines;
        }
        // Measures the text after the last line feed, so a line spread over several pieces keeps
        // growing until its end arrives.
        if (content.size() - line_start > limit) line_too_long(name, lines);
    };
    if (expected_size && *expected_size < sizeof piece) {
        // Asked for one byte more than its known size, a file that gives
        // exactly that size back is at its end: no further read that
        // would return nothing.
        const auto size = static_cast<std::size_t>(*expected_size);
        content.resize(size + 1);
        long got = file->read(content.data(), size + 1);
        if (got < 0) return std::nullopt;
        content.resize(static_cast<std::size_t>(got));
        if (got == 0) return content;
        take(0);
        // With a known size of 10, 11 bytes are asked for: 10 back means the end, 11 mean the file
        // has grown, and fewer may be a short read, so the last two go on to the loop.
        if (content.size() == size) return content;
    }
    for (;;) {
        long got = file->read(piece, sizeof piece);
        if (got < 0) return std::nullopt;
        if (got == 0) return content;
        // Taken before the append, so that just the new bytes are searched for line feeds.
        std::size_t at = content.size();
        content.append(piece, static_cast<std::size_t>(got));
        take(at);
    }
}

std::string read_stream(std::string_view name) {
    std::optional<std::string> content = read_text_file(name);
    if (!content) stream_open_failure(name, "r");
    // stream_open_failure does not return, so there is content here. A read error partway is
    // reported as a failed open too.
    return std::move(*content);
}

long parse_number(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_white(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int digit = text[i] - '0';
        // Tested before multiplying, so the sum cannot overflow. If LONG_MAX is 2147483647,
        // 214748364 followed by 7 still fits, while followed by 8 it is clamped.
        if (value > (LONG_MAX - digit) / 10) {
            value = LONG_MAX;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

}  // namespace kivo::gendep
