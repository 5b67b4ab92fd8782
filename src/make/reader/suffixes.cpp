/*
 * Keeps the run's suffix list, where later declarations come before earlier ones.
 */
#include "make/reader/suffixes.h"

#include "make/core/make_run.h"
#include "make/reader/text_words.h"
#include "shared/expand.h"

namespace kivo {

SuffixList& suffix_list() { return *make_run().suffixes; }

void set_suffixes(std::string_view text) {
    std::string expanded = expand_text(text);
    std::vector<std::string_view> words = split_words(expanded);
    std::vector<std::string>& entries = suffix_list().entries;
    if (words.empty()) {
        entries.clear();
        return;
    }
    // `.cpp .asm` put before `.c` gives `.cpp .asm .c`; duplicates are kept.
    entries.insert(entries.begin(), words.begin(), words.end());
}

}  // namespace kivo
