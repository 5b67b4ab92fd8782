#pragma once
// Name hashing and comparison shared by macros, targets, directive names
// and directory search. Names compare without regard to case while
// shared_settings().ignore_case is set (the default; .NOIG clears it).
#include <string_view>

namespace kivo {

inline constexpr unsigned NAME_BUCKETS = 251;

// The bucket of a name (0..250). Upper- and lower-case spellings always
// land in the same bucket.
unsigned name_hash(std::string_view name);

bool names_equal(std::string_view a, std::string_view b);

// Letters a-z folded to A-Z; nothing else changes.
inline char fold_case(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Equal without regard to case, whatever .IG / .NOIG say (file
// suffixes, program names, keywords of the interpreter).
inline bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold_case(a[i]) != fold_case(b[i])) return false;
    return true;
}

}  // namespace kivo
