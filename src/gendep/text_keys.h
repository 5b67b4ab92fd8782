#pragma once
// Hashing and comparison for tables keyed by exact text, looked up by a
// view without making a string.
#include <boost/container_hash/hash.hpp>

#include <cstddef>
#include <string_view>

namespace kivo::gendep {

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return boost::hash<std::string_view>()(text); }
};

struct TextEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};

}  // namespace kivo::gendep
