#pragma once
// A text's words through the shared word splitter.
#include <string>
#include <string_view>
#include <vector>

namespace kivo::gendep {

std::vector<std::string> split_words(std::string_view text);

}  // namespace kivo::gendep
