#include "gendep/streams.h"

#include <climits>
#include <cstdio>
#include <optional>

#include "gendep/messages.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "shared/words.h"

namespace kivo::gendep {

void stream_open_failure(std::string_view name, const char* mode) {
    stream_open_failure(name, mode, last_error_text());
}

void stream_open_failure(std::string_view name, const char* mode, const std::string& system_text) {
    std::string shown(name);
    gendep_warning("File `%s' can't be opened with mode `%s'", shown.c_str(), mode);
    print_error("%s: %s\n", shown.c_str(), system_text.c_str());
    console().flush_error();
    gendep_cleanup_exit(1);
}

std::string read_stream(std::string_view name) {
    std::optional<std::string> content = name == "-" ? read_standard_input() : file_system().read_file(name);
    if (!content) stream_open_failure(name, "r");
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
        if (value > (LONG_MAX - digit) / 10) {
            value = LONG_MAX;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

}  // namespace kivo::gendep
