/*
 * Picks the known long options out of the command words and leaves the rest, in order, for the
 * letter scanner. take_long_options walks the words once, asks match_long about words that start
 * with two dashes, and uses value_follows to step over an option letter's separate value.
 */
#include "shared/long_options.h"

#include <cstring>

namespace kivo {
namespace {

enum class Match { none, taken, faulty };

// A known name with an unwanted or empty value is faulty: `--name=` fails even where a value is
// allowed. Without `=`, find gives npos and the name is the whole body.
Match match_long(std::string_view word, std::span<const LongOption> known, LongOptionScan& scan) {
    std::string_view body = word.substr(2);
    std::string_view name = body.substr(0, body.find('='));
    for (const LongOption& option : known) {
        if (option.name != name) continue;
        if (name.size() == body.size()) {
            scan.found.push_back({option.name, std::nullopt});
            return Match::taken;
        }
        std::string_view value = body.substr(name.size() + 1);
        if (!option.takes_value || value.empty()) return Match::faulty;
        scan.found.push_back({option.name, std::string(value)});
        return Match::taken;
    }
    return Match::none;
}

// Whether the option word ends in a letter that takes its value from the
// next word, as the scanner reads it.
bool value_follows(std::string_view word, const char* option_string) {
    // The first letter that takes a value ends the search. With `nf:`, `-nf` needs the next word,
    // while `-fx` carries its value `x`.
    for (std::size_t i = 1; i < word.size(); ++i) {
        char letter = word[i];
        const char* found = letter == ':' ? nullptr : std::strchr(option_string, letter);
        if (found && found[1] == ':') return i + 1 == word.size();
    }
    return false;
}

}  // namespace

LongOptionScan take_long_options(std::vector<std::string>& words, std::span<const LongOption> known,
                                 const char* option_string, char switch_char) {
    LongOptionScan scan;
    std::vector<std::string> kept;
    kept.reserve(words.size());
    bool in_options = true;  // the scanner stops at the first other word
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (i == 0) {
            kept.push_back(word);
            continue;
        }
        if (word == "--") {
            kept.insert(kept.end(), words.begin() + static_cast<std::ptrdiff_t>(i), words.end());
            break;
        }
        if (word.starts_with("--")) {
            Match m = match_long(word, known, scan);
            // A faulty word is dropped from the command line as well; only the first one is
            // reported.
            if (m == Match::faulty && !scan.fault) scan.fault = word;
            if (m != Match::none) continue;
        }
        kept.push_back(word);
        bool is_option = in_options && word.size() > 1 && (word[0] == '-' || word[0] == switch_char);
        if (!is_option) {
            in_options = false;
            continue;
        }
        // Copied without a look at it, so a value such as `--graph` is not taken as an option.
        if (value_follows(word, option_string) && i + 1 < words.size()) kept.push_back(words[++i]);
    }
    words = std::move(kept);
    return scan;
}

}  // namespace kivo
