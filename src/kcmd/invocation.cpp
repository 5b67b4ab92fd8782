/*
 * Turns the program's arguments back into one command line. read_invocation() takes off the
 * flavour switch first, because command_from_arguments() looks for /C only in the first argument.
 */
#include "kcmd/invocation.h"

namespace kivo {
namespace {

// An empty word needs quotes too, or it would vanish from the joined line.
bool needs_quotes(const std::string& word) { return word.empty() || word.find_first_of(" \t\"") != std::string::npos; }

bool is_switch(const std::string& arg) {
    // Only the first two characters count, so `/cver` passes with its command glued on.
    return arg.size() >= 2 && (arg[0] == '/' || arg[0] == '-') && (arg[1] == 'c' || arg[1] == 'C');
}

bool is_flavour_switch(const std::string& arg) {
    if (arg.size() != 4 || (arg[0] != '/' && arg[0] != '-')) return false;
    return (arg[1] == 'o' || arg[1] == 'O') && (arg[2] == 's' || arg[2] == 'S') && arg[3] == '2';
}

}  // namespace

std::string quote_argument(const std::string& word) {
    if (!needs_quotes(word)) return word;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // The backslashes held back are doubled and one more escapes the quote: `a\"b` becomes
            // `"a\\\"b"`.
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    // Doubled so that they cannot escape the closing quote: `a b\` becomes `"a b\\"`.
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

std::optional<std::string> command_from_arguments(const std::vector<std::string>& args) {
    if (args.empty() || !is_switch(args[0])) return std::nullopt;
    std::vector<std::string> words;
    if (args[0].size() > 2) words.push_back(args[0].substr(2));
    words.insert(words.end(), args.begin() + 1, args.end());
    // Quoting a single argument would turn `echo a b` into one quoted word.
    if (words.size() == 1) return words[0];
    // `/C` alone leaves no words and gives an empty line, not none.
    std::string line;
    for (const auto& word : words) {
        if (!line.empty()) line += ' ';
        line += quote_argument(word);
    }
    return line;
}

std::optional<Invocation> read_invocation(std::vector<std::string> args) {
    Invocation invocation;
    if (!args.empty() && is_flavour_switch(args[0])) {
        invocation.flavour = Flavour::os2;
        args.erase(args.begin());
    }
    auto line = command_from_arguments(args);
    if (!line) return std::nullopt;
    invocation.line = std::move(*line);
    return invocation;
}

}  // namespace kivo
