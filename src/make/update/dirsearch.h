#pragma once
// Directory search along VPATH and VPATH.ext: where a file named without
// a directory is found, and the -D snapshots of the searched directories.
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "make/core/targets.h"
#include "platform/dostime.h"
#include "shared/name_table.h"

namespace kivo {

// Names in a snapshot are kept to the length of a DOS 8.3 name.
inline constexpr std::size_t SNAPSHOT_NAME_LENGTH = 12;

struct SnapshotEntry {
    std::string name;  // the directory entry's name, cut to 12 characters
    FileTime time = 0;
};

// One distinct directory, kept for the whole run.
struct SearchDir {
    std::string name;  // as written, with its separator appended (`.` is `./`)
    // The -D snapshot in listing order, and the first item of each name
    // folded to upper case, so a lookup does not scan the array.
    bool has_snapshot = false;
    std::vector<SnapshotEntry> entries;
    std::unordered_map<std::string, std::size_t> entry_index;
};

// One search list: the directories searched, in order, for the files with
// one suffix (or for all other files).
struct SearchPath {
    std::string suffix;  // `.c`; empty for the list of all other files
    std::vector<SearchDir*> dirs;
};

struct DirSearchState {
    std::deque<SearchDir> search_dirs;  // in the order added; stable addresses
    NameTable<SearchDir> dir_index;
    std::deque<SearchPath> lists;           // every list made, including hidden ones
    std::vector<SearchPath*> suffix_paths;  // the most recently created first
    SearchPath* default_path = nullptr;
    SearchDir* cwd_dir = nullptr;
    // Set once a directory other than `.` is searched; shell lines then
    // name found files by their found path.
    bool search_paths_used = false;
};

DirSearchState& dir_search_state();

// The record of a directory, added (and listed under -D) the first time.
SearchDir& dir_add(std::string_view name);

// Builds one search list from a `;`-separated directory text (expanded
// first); the current directory always comes first. A text with no
// directory in it makes no list.
void path_list_parse(std::string_view suffix, std::string_view text);

// The directories searched for a file with this extension (`.c`, or empty
// when the name has none); nullptr when no list applies.
const std::vector<SearchDir*>* path_list_for(std::string_view extension);

// Builds the search lists from VPATH and VPATH.ext after reading.
void setup_search_paths();

// Finds a file and its time. Returns the record of the file found, or
// nullptr when it was not found; with `create` a record is made (time 0)
// even then, unless a search list was walked in vain.
Target* locate(std::string_view name, bool create);

// locate() for the name of a record in the table, without looking it up.
Target* locate_target(Target* target, bool create);

// The time of `name` in a directory's snapshot; 0 when it is not there.
FileTime snapshot_time(const SearchDir& dir, std::string_view name);

// A name cut to the 8.3 form that snapshots hold: at most 8 characters
// before the first `.` and at most 3 after it.
std::string short_name(std::string_view name);

// For the -p listing, read only: the search lists in listing order (the
// lists with a suffix, most recent first, then the list for all other
// files), and every directory in the order it was added.
std::vector<const SearchPath*> search_lists();
const std::deque<SearchDir>& search_directories();

}  // namespace kivo
