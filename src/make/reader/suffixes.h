#pragma once
// The suffix list of .SUFFIXES, in the order the inference search walks
// it. Part of the current run.
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

struct SuffixList {
    std::vector<std::string> entries;
};

SuffixList& suffix_list();

// The .SUFFIXES rule: the words of the expanded text go, in their order,
// in front of the list; a text without words empties it.
void set_suffixes(std::string_view text);

}  // namespace kivo
