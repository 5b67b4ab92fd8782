#pragma once
// The option scanner shared by make and gendep: grouped letters, values
// attached or in the next word, `--`, and a switch character that may
// stand for `-`.
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

inline constexpr int OPTIONS_END = -1;

struct OptionScanner {
    std::size_t optind = 1;    // next word
    std::size_t position = 1;  // inside the current word
    std::string optarg;        // value of the last option
    bool has_optarg = false;
    int optopt = 0;  // last letter seen
    char switch_char = '-';
};

// The next option letter, '?' for a letter not in `option_string`, or
// OPTIONS_END. A value missing at the end of the words is the fatal report
// "Option `%c' needs value".
int next_option(OptionScanner& scanner, const std::vector<std::string>& words, const char* option_string);

// The value of -#: numbers separated by commas, each adding its bits to the
// debug flags (0 clears them). A piece that is not a number from 0 to 65535
// is reported ("Option `#' needs numbers from 0 to 65535, not `%s'") and
// changes nothing. A list applied twice (gendep's early pass over its
// command line) is reported once.
enum class ListFaults { report, quiet };
void apply_debug_list(std::string_view list, ListFaults faults = ListFaults::report);

}  // namespace kivo
