/*
 * Scans command words one option letter at a time and applies the number lists that set debug
 * flags. The caller keeps an OptionScanner between calls; optind and position in it mark where the
 * next call resumes. Debug lists change the shared settings directly, piece by piece from left to
 * right.
 */
#include "shared/options.h"

#include <cstring>
#include <optional>

#include "shared/report.h"
#include "shared/settings.h"

namespace kivo {

namespace {

constexpr unsigned DEBUG_BITS_MAX = 0xFFFF;

// The number a piece of the -# list holds, when it is one in range.
std::optional<unsigned> debug_number(std::string_view piece) {
    if (piece.empty()) return std::nullopt;
    unsigned number = 0;
    for (char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<unsigned>(c - '0');
        // Testing after each digit keeps the product small, so a long run of digits cannot
        // overflow.
        if (number > DEBUG_BITS_MAX) return std::nullopt;
    }
    return number;
}

}  // namespace

void apply_debug_list(std::string_view list, ListFaults faults) {
    unsigned& flags = shared_settings().debug_flags;
    for (;;) {
        const std::size_t comma = list.find(',');
        const std::string_view piece = list.substr(0, comma);
        if (const std::optional<unsigned> number = debug_number(piece)) {
            // Order matters: "4,0,2" leaves only 2 set, because the zero drops what came before
            // it.
            if (*number)
                flags |= *number;
            else
                flags = 0;
        } else if (faults == ListFaults::report) {
            const std::string shown(piece);
            report_warning("Option `#' needs numbers from 0 to %u, not `%s'", DEBUG_BITS_MAX, shown.c_str());
        }
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
}

int next_option(OptionScanner& s, const std::vector<std::string>& words, const char* option_string) {
    // Past position 1 the scan is inside a group of letters, so the word has already passed these
    // tests.
    if (s.position == 1) {
        if (s.optind >= words.size()) return OPTIONS_END;
        const std::string& word = words[s.optind];
        if (word.size() <= 1 || (word[0] != '-' && word[0] != s.switch_char)) return OPTIONS_END;
        if (word == "--") {
            ++s.optind;
            return OPTIONS_END;
        }
    }
    const std::string& word = words[s.optind];
    char letter = word[s.position];
    s.optopt = static_cast<unsigned char>(letter);
    // A colon only marks options that take values, and strchr would find a NUL at the string's
    // end, so neither may be looked up.
    const char* found = letter == ':' || letter == '\0' ? nullptr : std::strchr(option_string, letter);
    auto advance = [&] {
        if (++s.position >= word.size()) {
            ++s.optind;
            s.position = 1;
        }
    };
    if (!found) {
        advance();
        return '?';
    }
    if (found[1] != ':') {
        advance();
        s.has_optarg = false;
        s.optarg.clear();
        return s.optopt;
    }
    // With "ab:" and the word -abfoo, the first call returns a; the second returns b with the
    // value foo.
    if (s.position + 1 < word.size()) {
        s.optarg = word.substr(s.position + 1);
        ++s.optind;
    } else if (s.optind + 1 < words.size()) {
        s.optarg = words[s.optind + 1];
        s.optind += 2;
    } else {
        s.optind = words.size();
        s.position = 1;
        report_fatal("Option `%c' needs value", letter);
    }
    s.has_optarg = true;
    s.position = 1;
    return s.optopt;
}

}  // namespace kivo
