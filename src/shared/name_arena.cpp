#include "shared/name_arena.h"

#include <cstring>

namespace kivo {

NameText NameArena::store(std::string_view text) {
    std::size_t need = text.size() + 1;
    char* at;
    if (need > BLOCK / 4) {
        // A long text gets a block of its own, so the current one is not
        // cut short.
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(need));
        reserved_ += need;
        at = blocks_.back().get();
    } else {
        if (need > left_) {
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(BLOCK));
            reserved_ += BLOCK;
            next_ = blocks_.back().get();
            left_ = BLOCK;
        }
        at = next_;
        next_ += need;
        left_ -= need;
    }
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    at[text.size()] = '\0';
    return NameText::of_stored({at, text.size()});
}

}  // namespace kivo
