/*
 * Turns option words into settings, macro definitions and the list of project words. A short first
 * pass picks out the options that are needed early and passes over the rest. The main pass handles
 * options, then NAME=value definitions, and keeps what remains as project words. The text of a
 * macro is split into words and sent through the same main pass, so the order of the calls decides
 * which value of an option stands.
 */
#include "gendep/command_line.h"

#include <cstdint>

#include "gendep/gendep_state.h"
#include "gendep/messages.h"
#include "gendep/streams.h"
#include "gendep/word_list.h"
#include "shared/expand.h"
#include "shared/macros.h"
#include "shared/options.h"
#include "shared/settings.h"

namespace kivo::gendep {
namespace {

// A later -f, -t or -d replaces an earlier one, but the plain switches are only ever turned on
// here: a -q in GENDEP_FLAGS cannot be undone on the command line.
void handle_option(int letter, const std::string& value) {
    GendepOptions& options = gendep_options();
    switch (letter) {
        case 'b':
        case 'z':
        case 'Z': break;  // only the first pass over the real command line uses them
        case 'c':
        case 'C': options.c_mode = true; break;
        case 'd': options.dependency_mode = dependency_mode_from(value); break;
        case 'e': shared_settings().env_override = true; break;
        case 'f':
        case 'F': options.makefile_name = value; break;
        case 'h':
        case 'H': print_usage_and_exit();
        case 'i':
        case 'I': options.interactive = true; break;
        case 'l':
        case 'L': options.library = true; break;
        case 'm':
        case 'M': options.macro_replace = true; break;
        case 'q':
        case 'Q': options.quiet = true; break;
        case 's':
        case 'S': options.slow = true; break;
        case 't':
        case 'T': options.template_name = value; break;
        case 'v': options.verbose = true; break;
        case '#': apply_debug_list(value); break;
        case '%':
            // Its value is numbers: an option in its place means the value
            // was left out and the next option was taken for it.
            if (!value.empty() && (value[0] == '-' || value[0] == gendep_state().switch_char))
                gendep_fatal("Option `%%' needs value");
            apply_table_sizes(value);
            break;
        case 'V': print_banner(); gendep_cleanup_exit(2);
        default: break;
    }
}

}  // namespace

// Only the first letter counts, in either case: "sys" and "global" give DEP_SYSTEM, "loc" gives
// DEP_LOCAL. An empty value or another letter gives DEP_NONE, with which gendep_main skips the
// dependency scan.
int dependency_mode_from(std::string_view value) {
    char first = value.empty() ? '\0' : value[0];
    switch (first) {
        case 'S':
        case 's':
        case 'G':
        case 'g': return DEP_SYSTEM;
        case 'L':
        case 'l': return DEP_LOCAL;
        default: return DEP_NONE;
    }
}

// The value is m,n in units of 1024: "32,100" asks for 32768 and 102400. A number that is zero or
// negative leaves its size as it was, so "0,100" changes the string table alone.
void apply_table_sizes(std::string_view value) {
    GendepOptions& options = gendep_options();
    std::size_t comma = value.find(',');
    long m = parse_number(value.substr(0, comma));
    // Tested before the multiplication, so a huge m cannot overflow: 63 gives 64512, and from 64
    // on the maximum is used.
    if (m >= 64)
        options.define_table_size = DEFINE_TABLE_SIZE_MAX;
    else if (m > 0)
        options.define_table_size = static_cast<unsigned>(m) * 1024;
    // Without a comma the whole value was read as m, and the string table keeps its size.
    if (comma == std::string_view::npos) return;
    long n = parse_number(value.substr(comma + 1));
    // Kept within the 32-bit size.
    constexpr long largest = INT32_MAX / 1024;
    // The largest n is 2097151, which gives 2147482624; one more would pass INT32_MAX.
    if (n > 0) options.string_table_size = static_cast<std::int32_t>((n > largest ? largest : n) * 1024);
}

// Unknown letters are ignored because process_words meets the same words again and reports them. A
// -v seen here holds only until gendep_main clears it.
void first_option_pass(const std::vector<std::string>& words) {
    GendepOptions& options = gendep_options();
    OptionScanner scanner;
    scanner.switch_char = gendep_state().switch_char;
    for (int letter; (letter = next_option(scanner, words, GENDEP_OPTIONS)) != OPTIONS_END;) {
        switch (letter) {
            case 'b': options.init_file = scanner.optarg; break;
            case 'h':
            case 'H': print_usage_and_exit();
            case 'V': print_banner(); gendep_cleanup_exit(2);
            case 'v': options.verbose = true; break;
            case 'z':
            case 'Z': options.ignore_flags = true; break;
            case '#': apply_debug_list(scanner.optarg, ListFaults::quiet); break;  // reported by the main pass
            default: break;
        }
    }
}

void process_words(const std::vector<std::string>& words, WordsOrigin origin) {
    OptionScanner scanner;
    scanner.switch_char = gendep_state().switch_char;
    for (int letter; (letter = next_option(scanner, words, GENDEP_OPTIONS)) != OPTIONS_END;) {
        if (letter == '?') {
            gendep_warning("Unknown option `%c'", scanner.optopt);
            print_usage_and_exit();
        }
        handle_option(letter, scanner.optarg);
    }
    // Definitions end at the first word without `='. From A=1 main.c B=2 only A is defined, and
    // the project words are main.c and B=2.
    std::size_t i = scanner.optind;
    for (; i < words.size(); ++i) {
        const std::string& word = words[i];
        std::size_t equals = word.find('=');
        if (equals == std::string::npos) break;
        macro_define(std::string_view(word).substr(0, equals), word.substr(equals + 1), MF_NONE, PREC_COMMAND_LINE);
    }
    // With no project words left, the list and its origin flag from an earlier call stay in force.
    if (i >= words.size()) return;
    GendepState& state = gendep_state();
    state.project_words.assign(words.begin() + static_cast<std::ptrdiff_t>(i), words.end());
    state.project_words_from_command_line = origin == WordsOrigin::command_line;
}

bool process_macro_words(const char* macro_name, WordsOrigin origin) {
    Macro* m = macro_lookup(macro_name, true);
    if (!m || !m->value || m->value->empty()) return false;
    GendepState& state = gendep_state();
    state.kept_texts.push_back(expand_text(*m->value));
    // The scanner expects a program name in words[0]. The macro's name fills that place, or the
    // first real word would be taken for it.
    std::vector<std::string> words{macro_name};
    for (std::string& word : split_words(state.kept_texts.back())) words.push_back(std::move(word));
    process_words(words, origin);
    return true;
}

}  // namespace kivo::gendep
