/*
 * Splits a private copy of the text, because the splitter needs a writable buffer and continues in
 * it when called with null.
 */
#include "gendep/word_list.h"

#include "shared/words.h"

namespace kivo::gendep {

std::vector<std::string> split_words(std::string_view text) {
    std::string buffer(text);
    std::vector<std::string> words;
    for (char* word = word_splitter(buffer.data()); word; word = word_splitter(nullptr)) words.emplace_back(word);
    return words;
}

}  // namespace kivo::gendep
