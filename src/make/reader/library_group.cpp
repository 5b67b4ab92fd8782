/*
 * Builds member names from words that share one pair of parentheses. The library name stays in the
 * reader state between calls, so words must come in written order.
 */
#include "make/reader/library_group.h"

#include "make/reader/reader_state.h"

namespace kivo {

bool group_library_word(std::string_view word, std::string& name) {
    std::optional<std::string>& group = reader_state().library_group;
    if (!group) {
        std::size_t open = word.find('(');
        if (open != std::string_view::npos && word.find(')', open + 1) == std::string_view::npos) {
            group = std::string(word.substr(0, open));
            word = word.substr(open + 1);
            // `lib(` alone opens the group but names no member yet.
            if (word.empty()) return false;
        }
    }
    if (!group) {
        name.assign(word);  // lib(member) in one word stays one name
        return true;
    }
    bool close_after = false;
    if (std::size_t close = word.find(')'); close != std::string_view::npos) {
        // A `)` standing alone only closes the group.
        if (close == 0) {
            group.reset();
            return false;
        }
        word = word.substr(0, close);
        close_after = true;
    }
    name.clear();
    name.reserve(group->size() + word.size() + 2);
    name += *group;
    name += '(';
    name += word;
    name += ')';
    // The group is closed last, because the name above is built from it.
    if (close_after) group.reset();
    return true;
}

}  // namespace kivo
