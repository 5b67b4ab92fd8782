/*
 * Recognises attribute words and folds them into a pair of bit sets, one for switching on and one
 * for switching off. fold_attribute_word relies on attribute_word, which looks the name up in a
 * sorted table.
 */
#include "make/reader/attributes.h"

#include "make/core/targets.h"

namespace kivo {

namespace {
struct AttributeName {
    std::string_view name;
    std::uint16_t bit;
};

// Sorted by name: a lookup stops at the first name after the word.
constexpr AttributeName attribute_names[] = {
    {"CHAIN", ATTR_CHAIN},   {"IGNORE", ATTR_IGNORE},     {"IMPLICIT", ATTR_IMPLICIT},
    {"MAKE", ATTR_MAKE},     {"MISER", ATTR_MISER},       {"NOTPARALLEL", ATTR_NOTPARALLEL},
    {"PHONY", ATTR_PHONY},   {"PRECIOUS", ATTR_PRECIOUS}, {"REREAD", ATTR_REREAD},
    {"SILENT", ATTR_SILENT},
};
}  // namespace

namespace {
std::uint16_t attribute_bit(std::string_view name) {
    for (const AttributeName& entry : attribute_names) {
        if (entry.name > name) break;
        if (entry.name == name) return entry.bit;
    }
    return 0;
}
}  // namespace

AttributeWord attribute_word(std::string_view word) {
    if (word.empty() || word[0] != '.') return {};
    // `.NOSILENT` is looked up as `SILENT` and gives the off form. `.NOTPARALLEL` is first tried
    // as `TPARALLEL`, which is not in the table, and then whole, as an on form.
    bool off = word.substr(0, 3) == ".NO";
    if (std::uint16_t bit = attribute_bit(word.substr(off ? 3 : 1))) return {bit, off};
    // .NOTPARALLEL begins like the off form of a word.
    if (std::uint16_t bit = off ? attribute_bit(word.substr(1)) : 0) return {bit, false};
    return {};
}

// Setting a bit in one set clears it in the other, so `.SILENT .NOSILENT` leaves it in `off`
// alone. A word that is no attribute changes neither set.
bool fold_attribute_word(std::string_view word, std::uint16_t& on, std::uint16_t& off) {
    AttributeWord a = attribute_word(word);
    if (!a.bit) return false;
    if (a.off) {
        off |= a.bit;
        on &= static_cast<std::uint16_t>(~a.bit);
    } else {
        on |= a.bit;
        off &= static_cast<std::uint16_t>(~a.bit);
    }
    return true;
}

}  // namespace kivo
