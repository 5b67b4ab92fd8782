#include "shared/options.h"

#include <cstring>

#include "shared/report.h"

namespace kivo {

int next_option(OptionScanner& s, const std::vector<std::string>& words, const char* option_string) {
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
