#pragma once
// A table of named records with O(1) lookup that still answers like a
// 251-bucket chained table: within names that fold to the same spelling
// the most recently inserted record is found first, and whole-table walks
// can be had in bucket order (name_hash ascending, newest first in a
// bucket), which decides the output order of listings.
//
// Record needs `std::string name`, which must not change once inserted
// (the table keys on it). The table does not own records.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shared/names.h"
#include "shared/settings.h"

namespace kivo {

template <class Record>
class NameTable {
public:
    // The newest record whose name equals `name` under names_equal.
    Record* find(std::string_view name) const {
        auto it = by_folded_.find(name);
        if (it == by_folded_.end()) return nullptr;
        const Chain& chain = it->second;
        // The lookup compared without case already; that is the answer
        // unless names are compared exactly.
        if (shared_settings().ignore_case || chain.newest->name == name) return chain.newest;
        for (auto r = chain.older.rbegin(); r != chain.older.rend(); ++r)
            if (names_equal((*r)->name, name)) return *r;
        return nullptr;
    }

    // Inserts at the head of its chain; the caller has checked that no
    // equal name is present.
    void insert(Record* record) {
        auto [it, fresh] = by_folded_.try_emplace(std::string_view(record->name));
        Chain& chain = it->second;
        if (!fresh) chain.older.push_back(chain.newest);
        chain.newest = record;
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

    // Names that differ only in case share a chain: the newest first, then
    // the older ones (oldest first), as a chained table would find them.
    struct Chain {
        Record* newest = nullptr;
        std::vector<Record*> older;
    };

    // Keyed on the first record's own name; the hash and the comparison
    // fold case, so any spelling finds the chain.
    std::unordered_map<std::string_view, Chain, FoldedHash, FoldedEqual> by_folded_;
    std::vector<Record*> creation_order_;
};

}  // namespace kivo
