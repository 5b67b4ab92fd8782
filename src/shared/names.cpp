/*
 * Hashes names to buckets without regard to case and compares them as the ignore_case setting
 * says.
 */
#include "shared/names.h"

#include <cstdint>

#include "shared/settings.h"

namespace kivo {

unsigned name_hash(std::string_view name) {
    std::uint16_t h = 0;
    for (char ch : name) {
        int c = static_cast<signed char>(ch);
        if (c >= 'a' && c <= 'z') c -= 32;
        // Wraps modulo 65536. For "ab", 65 becomes 2 * 65 + 66 = 196, so bucket 196.
        h = static_cast<std::uint16_t>(2 * h + c);
    }
    return h % NAME_BUCKETS;
}

bool names_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (!shared_settings().ignore_case) return a == b;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold_case(a[i]) != fold_case(b[i])) return false;
    return true;
}

}  // namespace kivo
