/*
 * Keeps file names as items that are found through a hash index and walked in name order. Lookups
 * and insertions first bring the list to the name comparison in force, while sorting waits until
 * begin() or end() asks for it. The items live in a deque, so the pointers to them and the index
 * keys, which are views of their names, stay valid as the list grows.
 */
#include "gendep/file_items.h"

#include <algorithm>

#include "gendep/gendep_run.h"
#include "shared/names.h"
#include "shared/settings.h"

namespace kivo::gendep {

std::string_view name_part(std::string_view path) {
    // The test comes before the decrement, so index 0 is examined and the unsigned counter does
    // not wrap. `C:foo.h` gives `foo.h`; a path that ends in a separator gives an empty view.
    for (std::size_t i = path.size(); i-- > 0;)
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':') return path.substr(i + 1);
    return path;
}

std::string_view FileItem::written_name() const {
    return (flags & FI_NAME_ONLY) ? name_part(name) : std::string_view(name);
}

bool NameOrder::operator()(std::string_view a, std::string_view b) const {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(fold ? fold_case(a[i]) : a[i]);
        auto y = static_cast<unsigned char>(fold ? fold_case(b[i]) : b[i]);
        if (x != y) return x < y;
    }
    // With an equal beginning the shorter name comes first, `AB` before `ABC`.
    return a.size() < b.size();
}

std::size_t FileList::KeyHash::operator()(std::string_view name) const {
    // FNV-1a over the compared form of each character.
    std::uint64_t hash = 14695981039346656037ULL;
    for (char c : name) {
        hash ^= static_cast<unsigned char>(fold ? fold_case(c) : c);
        hash *= 1099511628211ULL;
    }
    return static_cast<std::size_t>(hash);
}

bool FileList::KeyEqual::operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    if (!fold) return a == b;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold_case(a[i]) != fold_case(b[i])) return false;
    return true;
}

void FileList::follow_name_comparison() {
    const bool fold = shared_settings().ignore_case;
    if (fold == fold_) return;
    // This must run while index_ still hashes in the old way: it drops removed items, which would
    // otherwise be listed again through the new index.
    put_in_order();
    // Taken in the old order, so that of names the new comparison finds
    // equal the first stays listed.
    Index index(ordered_.size(), KeyHash{fold}, KeyEqual{fold});
    std::vector<FileItem*> kept;
    kept.reserve(ordered_.size());
    for (FileItem* item : ordered_)
        if (index.try_emplace(std::string_view(item->name), item).second) kept.push_back(item);
    index_ = std::move(index);
    ordered_ = std::move(kept);
    fold_ = fold;
    sorted_ = false;
}

void FileList::put_in_order() {
    if (removals_) {
        std::erase_if(ordered_, [this](const FileItem* item) {
            auto it = index_.find(std::string_view(item->name));
            // Comparing the pointer matters when a name was removed and inserted again: the name
            // is found, but it belongs to the new item, and the old one must go.
            return it == index_.end() || it->second != item;
        });
        removals_ = false;
    }
    if (sorted_) return;
    NameOrder order{fold_};
    std::sort(ordered_.begin(), ordered_.end(),
              [&order](const FileItem* a, const FileItem* b) { return order(a->name, b->name); });
    sorted_ = true;
}

FileItem* FileList::find(std::string_view name) {
    follow_name_comparison();
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : it->second;
}

FileItem* FileList::insert(std::string_view name) {
    follow_name_comparison();
    if (auto it = index_.find(name); it != index_.end()) return it->second;
    FileItem* made = &owned_.emplace_back();
    made->name = std::string(name);
    index_.emplace(std::string_view(made->name), made);
    // Appending keeps the order only when the new name sorts after the last one: `C` after `B`
    // leaves the list sorted, `A` after `B` does not.
    if (sorted_ && !ordered_.empty() && !NameOrder{fold_}(ordered_.back()->name, made->name)) sorted_ = false;
    ordered_.push_back(made);
    return made;
}

void FileList::reserve(std::size_t count) {
    follow_name_comparison();
    index_.reserve(count);
    ordered_.reserve(count);
}

bool FileList::remove(std::string_view name) {
    follow_name_comparison();
    auto it = index_.find(name);
    if (it == index_.end()) return false;
    index_.erase(it);
    // The entry stays in ordered_ until put_in_order filters it out, which saves a linear search
    // on each removal.
    removals_ = true;
    return true;
}

FileList::const_iterator FileList::begin() {
    follow_name_comparison();
    put_in_order();
    return const_iterator(&ordered_, 0);
}

FileList::const_iterator FileList::end() {
    follow_name_comparison();
    put_in_order();
    return const_iterator(&ordered_, ordered_.size());
}

FileLists& file_lists() { return gendep_run().files; }

}  // namespace kivo::gendep
