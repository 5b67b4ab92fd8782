#pragma once
// Attribute words on the left of a dependency line: `.NAME` switches an
// attribute on, `.NONAME` off.
#include <cstdint>
#include <string_view>

namespace kivo {

// The bit a word names and whether it switches it off; bit 0 when the
// word is not an attribute word (it is then a target name).
struct AttributeWord {
    std::uint16_t bit = 0;
    bool off = false;
};

AttributeWord attribute_word(std::string_view word);

// Folds a word into the sets of one line; false when it is no attribute
// word. The last word for a bit wins.
bool fold_attribute_word(std::string_view word, std::uint16_t& on, std::uint16_t& off);

}  // namespace kivo
