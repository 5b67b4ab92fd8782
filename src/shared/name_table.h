#pragma once
// A table of named records with O(1) lookup that still answers like a
// 251-bucket chained table: within names that fold to the same spelling
// the most recently inserted record is found first, and whole-table walks
// can be had in bucket order (name_hash ascending, newest first in a
// bucket), which decides the output order of listings.
//
// Each distinct name is folded and hashed once and its text kept once, in
// the table's arena: find_or_create() answers a name with one lookup and
// hands a new record the stored text, so a record need not own a copy.
//
// Record needs a `name` that reads as std::string_view and does not change
// once inserted (the table may key on it). The table does not own records.
#include <boost/unordered/unordered_flat_map.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "shared/name_arena.h"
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
        return in_chain(it->second, name);
    }

    struct Found {
        Record* record = nullptr;
        bool created = false;
        // A record made now whose name folds like an older one's: that one.
        Record* twin = nullptr;
    };

    // The newest record whose name equals `name`; when there is none,
    // `create(stored)` makes one, where `stored` is the name kept in the
    // table's arena, and it heads its chain. One hash, one lookup.
    template <class Create>
    Found find_or_create(std::string_view name, Create&& create) {
        auto [it, fresh] = by_folded_.try_emplace(FoldedKey::of(name));
        Chain& chain = it->second;
        if (fresh) {
            Record* record = nullptr;
            try {
                NameText stored = arena_.store(name);
                it->first.text = stored.data();  // the caller's text may go away
                record = create(stored);
            } catch (...) {
                by_folded_.erase(it);  // no chain without a record
                throw;
            }
            chain.newest = record;
            creation_order_.push_back(record);
            return {record, true, nullptr};
        }
        if (Record* found = in_chain(chain, name)) return {found, false, nullptr};
        // Another spelling of a name only compared exactly.
        Record* twin = chain.newest;
        Record* record = create(arena_.store(name));
        push_front(chain, record);
        return {record, true, twin};
    }

    // Inserts at the head of its chain; the caller has checked that no
    // equal name is present. Returns the record that headed the chain
    // before (one whose name folds alike), or nullptr.
    Record* insert(Record* record) {
        auto [it, fresh] = by_folded_.try_emplace(FoldedKey::of(record->name));
        Chain& chain = it->second;
        if (fresh) {
            chain.newest = record;
            creation_order_.push_back(record);
            return nullptr;
        }
        Record* before = chain.newest;
        push_front(chain, record);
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

    // Keeps a text for as long as the table, without indexing it.
    NameText store(std::string_view text) { return arena_.store(text); }

private:
    // A name with the hash of its folded spelling, computed once: the
    // table compares hashes before it compares names, and growing it
    // never hashes a name again. The text is the stored name (or a
    // record's own); only a key being looked up points elsewhere.
    struct FoldedKey {
        mutable const char* text = nullptr;  // repointed to the stored copy; equal text
        std::uint32_t size = 0;
        std::uint32_t hash = 0;

        static FoldedKey of(std::string_view name) {
            return {name.data(), static_cast<std::uint32_t>(name.size()), folded_hash(name)};
        }
        std::string_view view() const { return {text, size}; }
    };
    struct KeyHash {
        std::size_t operator()(const FoldedKey& key) const { return key.hash; }
    };
    struct KeyEqual {
        bool operator()(const FoldedKey& a, const FoldedKey& b) const {
            if (a.hash != b.hash || a.size != b.size) return false;
            // Most names are met again as first written.
            return std::memcmp(a.text, b.text, a.size) == 0 || equal_ignoring_case(a.view(), b.view());
        }
    };

    // Names that differ only in case share a chain: the newest first, then
    // the older ones (oldest first, kept aside as they are rare), as a
    // chained table would find them.
    struct Chain {
        Record* newest = nullptr;
        std::uint32_t older = 0;  // 1 + index into older_; 0: none
    };

    // The record of the chain whose name equals `name`.
    Record* in_chain(const Chain& chain, std::string_view name) const {
        // The lookup compared without case already; that is the answer
        // unless names are compared exactly.
        if (shared_settings().ignore_case || std::string_view(chain.newest->name) == name) return chain.newest;
        if (chain.older == 0) return nullptr;
        const std::vector<Record*>& older = older_[chain.older - 1];
        for (auto r = older.rbegin(); r != older.rend(); ++r)
            if (names_equal((*r)->name, name)) return *r;
        return nullptr;
    }

    void push_front(Chain& chain, Record* record) {
        if (chain.older == 0) {
            older_.emplace_back();
            chain.older = static_cast<std::uint32_t>(older_.size());
        }
        older_[chain.older - 1].push_back(chain.newest);
        chain.newest = record;
        creation_order_.push_back(record);
    }

    boost::unordered_flat_map<FoldedKey, Chain, KeyHash, KeyEqual> by_folded_;
    std::vector<std::vector<Record*>> older_;
    std::vector<Record*> creation_order_;
    NameArena arena_;
};

}  // namespace kivo
