#pragma once
// Name hashing and comparison shared by macros, targets, directive names
// and directory search. Names compare without regard to case while
// shared_settings().ignore_case is set (the default; .NOIG clears it).
#include <cstdint>
#include <cstring>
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

// A 32-bit hash of the name with a-z folded to A-Z, for tables keyed
// without case. Eight characters at a time: each lower-case ASCII letter
// of a word loses its 0x20 bit, other bytes stay as they are.
inline std::uint32_t folded_hash(std::string_view name) {
    constexpr std::uint64_t ONES = 0x0101010101010101ull;
    constexpr std::uint64_t HIGHS = 0x8080808080808080ull;
    auto fold = [](std::uint64_t w) {
        std::uint64_t low7 = w & ~HIGHS;
        std::uint64_t from_a = low7 + (0x80 - 'a') * ONES;      // high bit: byte >= 'a'
        std::uint64_t past_z = low7 + (0x80 - 'z' - 1) * ONES;  // high bit: byte > 'z'
        std::uint64_t lower = from_a & ~past_z & ~w & HIGHS;    // ASCII bytes only
        return w ^ (lower >> 2);
    };
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ name.size();
    const char* p = name.data();
    std::size_t left = name.size();
    for (; left >= 8; p += 8, left -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ fold(w)) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    if (left > 0) {
        // The last characters: a load ending at the last one, or for a
        // short name character by character, rather than a copy of
        // variable length.
        std::uint64_t w = 0;
        if (name.size() >= 8) {
            std::memcpy(&w, p + left - 8, 8);
            w >>= (8 - left) * 8;
        } else {
            for (std::size_t i = 0; i < left; ++i) w |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
        }
        h = (h ^ fold(w)) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

}  // namespace kivo
