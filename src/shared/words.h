#pragma once
// The shared word splitter: splits a text at white space in place, and
// may be started on an inner text while an outer split is in progress
// (up to 20 saved splits); the outer split resumes when the inner text
// is used up.
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

inline constexpr unsigned WORD_SPLITTER_DEPTH = 20;

struct WordSplitterState {
    char* current = nullptr;
    std::vector<char*> saved;
};

WordSplitterState& word_splitter_state();

// With a text: start splitting it and return its first word. With
// nullptr: the next word of the current text. Returns nullptr when the
// text is used up. Each word is ended by overwriting the white-space
// character after it.
char* word_splitter(char* text);

// C-locale white space: space, \t, \n, \v, \f and \r. One compare for the
// usual character, which lies above the space.
inline bool is_white(char c) {
    auto u = static_cast<unsigned char>(c);
    constexpr unsigned long long WHITE =
        (1ull << ' ') | (1ull << '\t') | (1ull << '\n') | (1ull << '\v') | (1ull << '\f') | (1ull << '\r');
    return u <= ' ' && ((WHITE >> u) & 1u);
}

// The text without its leading white space.
inline std::string_view skip_white(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && is_white(text[i])) ++i;
    return text.substr(i);
}

// The text up to its first white space.
inline std::string_view first_word(std::string_view text) {
    size_t end = 0;
    while (end < text.size() && !is_white(text[end])) ++end;
    return text.substr(0, end);
}

// The fields of a list split at commas that no backslash escapes (the
// backslash is dropped): a\,b,c gives "a,b" and "c".
std::vector<std::string> comma_fields(std::string_view text);

}  // namespace kivo
