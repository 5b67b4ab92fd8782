/*
 * Cuts command text into a name, words and trimmed pieces by plain byte scans, keeping no state
 * between calls. Results typed std::string_view, the rest of a CommandHead included, are slices of
 * the caller's text, so that text must outlive them; lower and split_words build new strings. Case
 * folding covers ASCII letters only.
 */
#include "kcmd/line_parse.h"

#include <algorithm>
#include <array>

namespace kivo {
namespace {

// Entries must be lower case, because the search compares exactly. The size must equal the number
// of names: a larger one would leave empty entries, and an empty command name would then count as
// internal.
constexpr std::array<std::string_view, 20> internal_names = {"cd",     "chdir", "cls", "copy",  "del", "delete", "echo",
                                                             "erase",  "if",    "md",  "mkdir", "rd",  "rem",    "ren",
                                                             "rename", "rmdir", "set", "type",  "ver", "vol"};

bool ends_name(char c) { return is_blank(c) || std::string_view(".,;=+/\\:<>|\"").find(c) != std::string_view::npos; }

bool separates_words(char c) { return is_blank(c) || c == ',' || c == ';' || c == '='; }

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim_left(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    return text.substr(i);
}

std::string_view trim(std::string_view text) {
    text = trim_left(text);
    size_t n = text.size();
    while (n > 0 && is_blank(text[n - 1])) --n;
    return text.substr(0, n);
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = fold(c);
    return out;
}

bool equal_folded(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold(x) == fold(y); });
}

// The character that stops the scan stays in the rest: `CD..` gives `cd` and `..`. A line that
// begins with `"` gives an empty name.
CommandHead split_command_name(std::string_view line) {
    size_t end = 0;
    while (end < line.size() && !ends_name(line[end])) ++end;
    return {lower(line.substr(0, end)), line.substr(end)};
}

bool is_internal_command(std::string_view lower_name) {
    return std::find(internal_names.begin(), internal_names.end(), lower_name) != internal_names.end();
}

std::string_view first_word(std::string_view line) {
    size_t end = 0;
    bool quoted = false;
    // An unclosed quote makes the word run to the end of the line.
    while (end < line.size()) {
        char c = line[end];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (is_blank(c) || c == '<' || c == '>' || c == '|'))
            break;
        ++end;
    }
    return line.substr(0, end);
}

bool is_batch_name(std::string_view word) {
    size_t slash = word.find_last_of("/\\:");
    std::string_view base = slash == std::string_view::npos ? word : word.substr(slash + 1);
    size_t dot = base.rfind('.');
    // A dot in first place does not count, so a file named just `.bat` is no batch file.
    return dot != std::string_view::npos && dot > 0 && equal_folded(base.substr(dot), ".bat");
}

std::vector<std::string> split_words(std::string_view text, bool keep_quotes) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && separates_words(text[i])) ++i;
        // Separators at the end of the text must not produce an empty last word.
        if (i >= text.size()) break;
        std::string word;
        bool quoted = false;
        for (; i < text.size(); ++i) {
            char c = text[i];
            // A quote toggles grouping without ending the word: `a"b c"d` becomes `ab cd` when
            // quotes are dropped, and `""` still yields an empty word.
            if (c == '"') {
                quoted = !quoted;
                if (keep_quotes) word += c;
                continue;
            }
            if (!quoted && separates_words(c)) break;
            word += c;
        }
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace kivo
