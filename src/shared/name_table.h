#pragma once
// A table of named records with O(1) lookup that still answers like a
// 251-bucket chained table: within names that fold to the same spelling
// the most recently inserted record is found first, and whole-table walks
// can be had in bucket order (name_hash ascending, newest first in a
// bucket), which decides the output order of listings.
//
// Record needs `std::string name`, which must not change once inserted
// (the table keys on it). The table does not own records.
#include <boost/unordered/unordered_flat_map.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/names.h"
#include "shared/settings.h"

namespace kivo {

template <class Record>
class NameTable {
public:
    // The newest record whose name equals `name` under names_equal.
    Record* find(std::string_view name) const {
        auto it = by_folded_.find(FoldedKey::of(name));
        if (it == by_folded_.end()) return nullptr;
        const Chain& chain = it->second;
        // The lookup compared without case already; that is the answer
        // unless names are compared exactly.
        if (shared_settings().ignore_case || chain.newest->name == name) return chain.newest;
        if (chain.older == 0) return nullptr;
        const std::vector<Record*>& older = older_[chain.older - 1];
        for (auto r = older.rbegin(); r != older.rend(); ++r)
            if (names_equal((*r)->name, name)) return *r;
        return nullptr;
    }

    // Inserts at the head of its chain; the caller has checked that no
    // equal name is present. Returns the record that headed the chain
    // before (one whose name folds alike), or nullptr.
    Record* insert(Record* record) {
        auto [it, fresh] = by_folded_.try_emplace(FoldedKey::of(record->name));
        Chain& chain = it->second;
        Record* before = chain.newest;
        if (!fresh) {
            if (chain.older == 0) {
                older_.emplace_back();
                chain.older = static_cast<std::uint32_t>(older_.size());
            }
            older_[chain.older - 1].push_back(chain.newest);
        }
        chain.newest = record;
        creation_order_.push_back(record);
        return before;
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
    // A name with the hash of its folded spelling, computed once: the
    // table compares hashes before it compares names, and growing it
    // never hashes a name again. The text is the first record's own name.
    struct FoldedKey {
        const char* text = nullptr;
        std::uint32_t size = 0;
        std::uint32_t hash = 0;

        static FoldedKey of(std::string_view name) {
            std::uint32_t h = 2166136261u;
            for (char c : name) h = (h ^ static_cast<unsigned char>(fold_case(c))) * 16777619u;
            return {name.data(), static_cast<std::uint32_t>(name.size()), h};
        }
        std::string_view view() const { return {text, size}; }
    };
    struct KeyHash {
        std::size_t operator()(const FoldedKey& key) const { return key.hash; }
    };
    struct KeyEqual {
        bool operator()(const FoldedKey& a, const FoldedKey& b) const {
            return a.hash == b.hash && equal_ignoring_case(a.view(), b.view());
        }
    };

    // Names that differ only in case share a chain: the newest first, then
    // the older ones (oldest first, kept aside as they are rare), as a
    // chained table would find them.
    struct Chain {
        Record* newest = nullptr;
        std::uint32_t older = 0;  // 1 + index into older_; 0: none
    };

    boost::unordered_flat_map<FoldedKey, Chain, KeyHash, KeyEqual> by_folded_;
    std::vector<std::vector<Record*>> older_;
    std::vector<Record*> creation_order_;
};

}  // namespace kivo
