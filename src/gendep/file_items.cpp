#include "gendep/file_items.h"

#include "gendep/gendep_run.h"
#include "shared/names.h"
#include "shared/settings.h"

namespace kivo::gendep {

std::string_view name_part(std::string_view path) {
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
    return a.size() < b.size();
}

void FileList::follow_name_comparison() {
    bool fold = shared_settings().ignore_case;
    if (items_.key_comp().fold == fold) return;
    Map sorted{NameOrder{fold}};
    for (auto& entry : items_) {
        std::string_view key = entry.second->name;
        sorted.emplace(key, std::move(entry.second));
    }
    items_ = std::move(sorted);
}

FileItem* FileList::find(std::string_view name) {
    follow_name_comparison();
    auto it = items_.find(name);
    return it == items_.end() ? nullptr : it->second.get();
}

FileItem* FileList::insert(std::string_view name) {
    follow_name_comparison();
    auto it = items_.lower_bound(name);
    if (it != items_.end() && !items_.key_comp()(name, it->first)) return it->second.get();
    auto item = std::make_unique<FileItem>();
    item->name = std::string(name);
    FileItem* made = item.get();
    items_.emplace_hint(it, std::string_view(made->name), std::move(item));
    return made;
}

bool FileList::remove(std::string_view name) {
    follow_name_comparison();
    auto it = items_.find(name);
    if (it == items_.end()) return false;
    items_.erase(it);
    return true;
}

FileList::const_iterator FileList::begin() {
    follow_name_comparison();
    return const_iterator(items_.cbegin());
}

FileList::const_iterator FileList::end() { return const_iterator(items_.cend()); }

FileLists& file_lists() { return gendep_run().files; }

}  // namespace kivo::gendep
