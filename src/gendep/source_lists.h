#pragma once
// SRCS from the project words (every source of the current directory when
// there are none) and OBJS derived from it.
#include <string>
#include <vector>

namespace kivo::gendep {

void build_source_lists(const std::vector<std::string>& project_words);

}  // namespace kivo::gendep
