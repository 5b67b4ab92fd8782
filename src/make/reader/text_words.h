#pragma once
// Words of a text, split at white space, as views into it.
#include <string_view>
#include <vector>

#include "shared/words.h"

namespace kivo {

inline std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_white(text[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && !is_white(text[i])) ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// Each word of a text, as split_words() gives them, without a list.
template <class F>
void for_each_word(std::string_view text, F&& use) {
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_white(text[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && !is_white(text[i])) ++i;
        if (i > start) use(text.substr(start, i - start));
    }
}

}  // namespace kivo
