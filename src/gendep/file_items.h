#pragma once
// The records in which gendep keeps file names: sorted lists of FileItem
// (SRCS, OBJS, HDRS, EXTHDRS, the scanned headers, the headers reported
// missing) and the include trees of DependencyNode. Part of the current run.
#include <boost/unordered/unordered_flat_map.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kivo::gendep {

struct DependencyNode;

// FileItem flags.
inline constexpr std::uint8_t FI_NAME_ONLY = 0x02;  // write only the part after the last separator
inline constexpr std::uint8_t FI_SCANNING = 0x04;   // a scanned header whose scan has not ended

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
// Names are found through a hash table; the order is put right when the
// list is walked, so building a list costs no ordered insertion.
class FileList {
public:
    FileList() = default;
    FileList(FileList&&) = default;
    FileList& operator=(FileList&&) = default;

    FileItem* find(std::string_view name);
    // The existing item of that name, or a new zeroed one at its place.
    FileItem* insert(std::string_view name);
    // Takes the item out of the list; false when there is none. The item
    // itself lives on with the list, so that nothing pointing at it dangles.
    bool remove(std::string_view name);

    // Room for `count` names, so that building a list of known length
    // does not grow it step by step.
    void reserve(std::size_t count);

    std::size_t size() const { return index_.size(); }
    bool empty() const { return index_.empty(); }

    // Walks the list by position, so that an item added meanwhile cannot
    // leave it pointing into freed memory.
    class const_iterator {
    public:
        const_iterator(const std::vector<FileItem*>* items, std::size_t at) : items_(items), at_(at) {}
        FileItem& operator*() const { return *(*items_)[at_]; }
        FileItem* operator->() const { return (*items_)[at_]; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }
        bool operator!=(const const_iterator& other) const { return at_ != other.at_; }

    private:
        const std::vector<FileItem*>* items_;
        std::size_t at_;
    };

    // In list order.
    const_iterator begin();
    const_iterator end();

private:
    // Hashing and comparison under the name comparison of the list.
    struct KeyHash {
        bool fold = true;
        std::size_t operator()(std::string_view name) const;
    };
    struct KeyEqual {
        bool fold = true;
        bool operator()(std::string_view a, std::string_view b) const;
    };
    using Index = boost::unordered_flat_map<std::string_view, FileItem*, KeyHash, KeyEqual>;

    void follow_name_comparison();
    void put_in_order();

    bool fold_ = true;
    Index index_{0, KeyHash{true}, KeyEqual{true}};  // the listed items by name
    std::deque<FileItem> owned_;                     // every item made, at a fixed place
    std::vector<FileItem*> ordered_;                 // the listed items, and removed ones until put_in_order
    bool sorted_ = true;                             // ordered_ is in name order
    bool removals_ = false;                          // ordered_ may hold removed items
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
