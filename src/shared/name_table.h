#pragma once
// A table of named records with O(1) lookup that still answers like a
// 251-bucket chained table: within names that fold to the same spelling
// the most recently inserted record is found first, and whole-table walks
// can be had in bucket order (name_hash ascending, newest first in a
// bucket), which decides the output order of listings.
//
// Record needs `std::string name`. The table does not own records.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shared/names.h"

namespace kivo {

template <class Record>
class NameTable {
public:
    // The newest record whose name equals `name` under names_equal.
    Record* find(std::string_view name) const {
        auto it = by_folded_.find(name);
        if (it == by_folded_.end()) return nullptr;
        const auto& chain = it->second;
        for (auto r = chain.rbegin(); r != chain.rend(); ++r)
            if (names_equal((*r)->name, name)) return *r;
        return nullptr;
    }

    // Inserts at the head of its chain; the caller has checked that no
    // equal name is present.
    void insert(Record* record) {
        by_folded_[folded(record->name)].push_back(record);
        creation_order_.push_back(record);
    }

    std::size_t size() const { return creation_order_.size(); }

    const std::vector<Record*>& in_creation_order() const { return creation_order_; }

    std::vector<Record*> in_bucket_order() const {
        std::vector<std::pair<unsigned, std::size_t>> keys;
        keys.reserve(creation_order_.size());
        for (std::size_t i = 0; i < creation_order_.size(); ++i)
            keys.emplace_back(name_hash(creation_order_[i]->name), i);
        std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : a.second > b.second;
        });
        std::vector<Record*> ordered;
        ordered.reserve(keys.size());
        for (const auto& k : keys) ordered.push_back(creation_order_[k.second]);
        return ordered;
    }

private:
    static std::string folded(std::string_view name) {
        std::string key(name);
        for (char& c : key) c = fold_case(c);
        return key;
    }

    // Lookups hash and compare the folded spelling without making a copy.
    struct FoldedHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const {
            std::size_t h = 1469598103934665603ull;
            for (char c : name) h = (h ^ static_cast<unsigned char>(fold_case(c))) * 1099511628211ull;
            return h;
        }
    };
    struct FoldedEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return equal_ignoring_case(a, b); }
    };

    std::unordered_map<std::string, std::vector<Record*>, FoldedHash, FoldedEqual> by_folded_;
    std::vector<Record*> creation_order_;
};

}  // namespace kivo
