/*
 * Splits a command tail into arguments in one left-to-right scan, and joins argument strings as
 * they stand, adding no quotes or escapes.
 */
#include "platform/command_tail.h"

namespace kivo {

std::vector<std::string> split_command_tail(std::string_view tail) {
    std::vector<std::string> words;
    std::size_t i = 0;
    for (;;) {
        while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
        if (i >= tail.size()) break;
        std::string word;
        bool quoted = false;
        while (i < tail.size()) {
            char c = tail[i];
            if (!quoted && (c == ' ' || c == '\t')) break;
            if (c == '\\') {
                std::size_t run = 0;
                while (i < tail.size() && tail[i] == '\\') {
                    ++run;
                    ++i;
                }
                // With three backslashes before a quote, one backslash and a literal quote are
                // added; with two, one backslash is added and the quote stays unread, so the next
                // pass toggles grouping.
                if (i < tail.size() && tail[i] == '"') {
                    word.append(run / 2, '\\');
                    if (run % 2) {
                        word += '"';
                        ++i;
                    }
                    // An even run leaves the quote to group below.
                } else {
                    word.append(run, '\\');
                }
                continue;
            }
            if (c == '"') {
                quoted = !quoted;
                ++i;
                continue;
            }
            word += c;
            ++i;
        }
        // Pushed even when empty, so a pair of quotes alone gives an empty argument; an unclosed
        // quote groups to the end.
        words.push_back(std::move(word));
    }
    return words;
}

std::string join_command_tail(const std::vector<std::string>& arguments) {
    std::string tail;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) tail += ' ';
        tail += arguments[i];
    }
    return tail;
}

}  // namespace kivo
