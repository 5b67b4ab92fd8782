/*
 * Turns command-line words into files to stamp. Each word goes through handle_word(), which sets
 * an option, opens a response file or passes a pattern to stamp_pattern(); response files feed
 * their words back into handle_word(), so they obey the same rules. Options, nesting depth and the
 * interrupt flag live in datemark_state(), so the order of words matters.
 */
#include <algorithm>
#include <cctype>

#include "datemark/datemark.h"
#include "platform/process.h"
#include "platform/signals.h"

namespace kivo {
namespace {

// Only raises the flag; stamp_pattern() looks at it between files, so a file being stamped is
// finished first.
void on_interrupt() { datemark_state().interrupted = 1; }

// The cast matters: isspace() is undefined for negative char values other than EOF.
bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool names_standard_input(const std::string& name) {
    if (name == "-") return true;
    if (name.size() < 3) return false;
    std::string head = name.substr(0, 3);
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return head == "con";
}

}  // namespace

int datemark_main(const std::vector<std::string>& words) {
    if (words.empty()) datemark_usage();
    // --help and --version as the only word, a Linux extension.
    if (words.size() == 1 && words[0] == "--help") return datemark_usage_text(), 0;
    if (words.size() == 1 && words[0] == "--version") return datemark_banner(), 0;
    set_interrupt_handler(on_interrupt);
    for (const auto& word : words) handle_word(word);
    default_interrupts();
    return 0;
}

// Options end at the first pattern, a lone `-` or `--`. Until then a leading `/` also marks an
// option, so `/obj/a.obj` as the first word ends in the usage text.
void handle_word(const std::string& word) {
    DatemarkState& state = datemark_state();
    if (state.options_allowed && !word.empty() && (word[0] == '-' || word[0] == '/')) {
        char letter = word.size() > 1 ? word[1] : '\0';
        if (letter == 'v')
            state.verbose = true;
        else if (letter == 'f')
            state.force = true;
        else if (letter == '\0' || letter == '-')
            state.options_allowed = false;
        else
            datemark_usage();
        return;
    }
    // Leaves options_allowed alone, so a response file may itself hold options, and options may
    // follow it.
    if (!word.empty() && word[0] == '@') {
        read_response_file(word.substr(1));
        return;
    }
    state.options_allowed = false;
    stamp_pattern(word);
}

// Splits at blanks and at `+` before a line end: `a.obj+` CR LF `b.obj` gives `a.obj` and `b.obj`,
// while the plus in `a+b.obj` stays in the word.
std::vector<std::string> response_words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    auto end_word = [&] {
        if (in_word && word.size() > 1) words.push_back(word);
        word.clear();
        in_word = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            // `+` before a line end (CR LF too) joins the lines and ends the word.
            std::size_t next = i + 1;
            if (next < text.size() && text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ++next;
            if (next < text.size() && text[next] == '\n') {
                end_word();
                // Moves to the line feed; the loop's own increment then steps past it.
                i = next;
                continue;
            }
        } else if (is_blank(c)) {
            end_word();
            continue;
        }
        in_word = true;
        // Characters past the limit are dropped, but the word goes on until its blank, so the
        // excess never becomes a second word.
        if (word.size() < RESPONSE_WORD_MAX) word += c;
    }
    end_word();
    return words;
}

void read_response_file(const std::string& name) {
    DatemarkState& state = datemark_state();
    std::optional<std::string> text;
    // The depth starts at 0, so 16 files can be open within one another; the 17th is reported and
    // skipped, and the run goes on.
    if (state.response_depth >= RESPONSE_NESTING_MAX) {
        datemark_message(name + ": response files nested too deeply");
        return;
    }
    if (names_standard_input(name)) {
        text = read_standard_input();
    } else {
        text = file_system().read_file(name);
        if (!text) {
            datemark_message(name + ": can't read response file");
            return;
        }
    }
    if (!text) return;
    ++state.response_depth;
    for (const auto& word : response_words(*text)) handle_word(word);
    --state.response_depth;
}

void stamp_pattern(const std::string& pattern) {
    std::size_t cut = pattern.find_last_of("/\\:");
    std::string directory = cut == std::string::npos ? std::string() : pattern.substr(0, cut + 1);
    std::string file_part = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    auto found = file_system().find(directory, file_part);
    std::vector<DirEntry> files;
    if (found)
        for (auto& entry : *found)
            if (!entry.status.is_directory) files.push_back(std::move(entry));
    // A failed search and one that finds only directories are reported alike.
    if (files.empty()) {
        datemark_message(pattern + ": can't find");
        return;
    }
    auto lower = [](std::string name) {
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name;
    };
    // Directory order is arbitrary here; name order keeps runs repeatable.
    std::sort(files.begin(), files.end(),
              [&](const DirEntry& a, const DirEntry& b) { return lower(a.name) < lower(b.name); });
    for (const auto& entry : files) {
        if (datemark_state().interrupted) {
            default_interrupts();
            exit_process(1);
        }
        std::string shown = lower(entry.name);
        // Shown in lower case as DOS reports it; opened as found, since
        // the lower-case spelling may be another file on this host.
        stamp_file(directory + shown, directory + entry.name, entry);
    }
}

}  // namespace kivo
