#pragma once
// The records in which gendep keeps file names: sorted lists of FileItem
// (SRCS, OBJS, HDRS, EXTHDRS, the scanned headers, the headers reported
// missing) and the include trees of DependencyNode. Part of the current run.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace kivo::gendep {

struct DependencyNode;

// FileItem flags.
inline constexpr std::uint8_t FI_NAME_ONLY = 0x02;  // write only the part after the last separator

struct FileItem {
    FileItem* source = nullptr;      // OBJS item: the SRCS item it is built from
    DependencyNode* deps = nullptr;  // OBJS item or scanned header: its includes
    std::uint8_t flags = 0;
    std::uint32_t walk_mark = 0;  // last dependency-line walk that met it
    std::uint32_t name_rank = 0;  // order of the written name while writing; 0 none
    std::string name;

    // The name as the makefile shows it.
    std::string_view written_name() const;
};

// One include of one file; nodes are never shared between parents.
struct DependencyNode {
    FileItem* item = nullptr;
    DependencyNode* next = nullptr;      // next include of the same file
    DependencyNode* children = nullptr;  // the includes of that header
    std::uint32_t walk_mark = 0;         // last dependency-line walk that met it
};

// The part of a path after its last `\`, `/` or `:`.
std::string_view name_part(std::string_view path);

// Orders names as names_equal compares them: a-z folded to A-Z unless
// case matters.
struct NameOrder {
    bool fold = true;
    bool operator()(std::string_view a, std::string_view b) const;
};

// FileItems in ascending name order with no two equal names. The order
// follows the name comparison in force; when that changes (.IG/.NOIG) the
// list is sorted anew on its next use, the first of equal names staying.
class FileList {
    using Map = std::map<std::string_view, std::unique_ptr<FileItem>, NameOrder>;

public:
    FileList() = default;
    FileList(FileList&&) = default;
    FileList& operator=(FileList&&) = default;

    FileItem* find(std::string_view name);
    // The existing item of that name, or a new zeroed one at its place.
    FileItem* insert(std::string_view name);
    // Unlinks and frees the item; false when there is none.
    bool remove(std::string_view name);

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    class const_iterator {
    public:
        explicit const_iterator(Map::const_iterator it) : it_(it) {}
        FileItem& operator*() const { return *it_->second; }
        FileItem* operator->() const { return it_->second.get(); }
        const_iterator& operator++() {
            ++it_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return it_ == other.it_; }
        bool operator!=(const const_iterator& other) const { return it_ != other.it_; }

    private:
        Map::const_iterator it_;
    };

    // In list order.
    const_iterator begin();
    const_iterator end();

private:
    void follow_name_comparison();
    Map items_{NameOrder{true}};
};

struct FileLists {
    FileList srcs;
    FileList objs;
    FileList hdrs;
    FileList exthdrs;
    FileList scanned_headers;          // their deps are reused
    FileList missing_headers;          // names already reported as not found
    std::deque<DependencyNode> nodes;  // every node of the run

    DependencyNode* new_node() { return &nodes.emplace_back(); }
};

FileLists& file_lists();

}  // namespace kivo::gendep
