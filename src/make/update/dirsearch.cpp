#include "make/update/dirsearch.h"

#include <algorithm>

#include "make/archives/archive_lookup.h"
#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "make/update/filetime.h"
#include "platform/fs.h"
#include "shared/expand.h"
#include "shared/macros.h"
#include "shared/names.h"
#include "shared/paths.h"
#include "shared/words.h"

namespace kivo {

namespace {

// The current directory as dir_add stores it.
constexpr std::string_view CURRENT_DIR = "./";

// Snapshot names compare without case whatever .NOIG says: they stand for
// DOS directory entries.
std::string snapshot_key(std::string_view name) {
    std::string key(name.substr(0, SNAPSHOT_NAME_LENGTH));
    for (char& c : key) c = fold_case(c);
    return key;
}

void add_snapshot_entry(SearchDir& dir, std::string_view name, FileTime time) {
    dir.entries.push_back({std::string(name.substr(0, SNAPSHOT_NAME_LENGTH)), time});
    dir.entry_index.try_emplace(snapshot_key(name), dir.entries.size() - 1);
}

// One listing of the directory, subdirectories included, as find first /
// find next with the directory attribute return it: `.` and `..` too.
void take_snapshot(SearchDir& dir) {
    dir.has_snapshot = true;
    dir.entries.clear();
    dir.entry_index.clear();
    FileSystem& fs = file_system();
    std::optional<std::vector<DirEntry>> listing = fs.find(dir.name, "*.*");
    if (!listing) return;
    for (const char* self : {".", ".."})
        if (std::optional<FileStatus> status = fs.status(dir.name + self)) add_snapshot_entry(dir, self, status->time);
    for (const DirEntry& entry : *listing) add_snapshot_entry(dir, entry.name, entry.status.time);
}

bool is_current(const SearchDir* dir) { return dir->name == CURRENT_DIR; }

SearchPath* new_search_path(std::string_view suffix) {
    DirSearchState& state = dir_search_state();
    bool with_suffix = suffix.size() > 1 && suffix[0] == '.';
    SearchPath& list = state.lists.emplace_back();
    if (with_suffix) {
        list.suffix = suffix;
        state.suffix_paths.insert(state.suffix_paths.begin(), &list);
    } else {
        state.default_path = &list;
    }
    return &list;
}

// Marks a record found as `found_path` with time `time`.
Target* record_found(Target* target, std::string_view found_path, FileTime time) {
    target->time = time;
    set_found_path(target, found_path);
    return target;
}

// locate() once the record of the name is known (nullptr: there is none).
Target* locate_as(Target* target, std::string_view name, bool create) {
    if (target && target->has_found_path) return target;
    DirSearchState& state = dir_search_state();
    bool searchable = !has_directory_part(name);
    bool snapshot = make_state().options.dir_snapshot;
    std::string shortened;
    std::string_view file = name;
    if (snapshot && searchable) file = shortened = short_name(name);
    // A time looked up ahead stands for the record's own spelling only.
    std::uint32_t held = target && file == target->name ? target->held_status : NO_HELD_STATUS;

    if (!state.search_paths_used || !searchable) {
        FileTime time;
        if (snapshot && searchable) {
            if (!state.cwd_dir) state.cwd_dir = &dir_add(".");
            time = snapshot_time(*state.cwd_dir, file);
        } else {
            time = file_time(file, held);
        }
        if (time == 0 && !create) return nullptr;
        if (!target) target = ensure_target(file);
        record_found(target, target->name, time);
        return time != 0 ? target : nullptr;
    }

    std::size_t dot = file.rfind('.');
    std::string_view extension = dot == std::string_view::npos ? std::string_view() : file.substr(dot);
    const std::vector<SearchDir*>* dirs = path_list_for(extension);
    if (!dirs) return nullptr;
    for (const SearchDir* dir : *dirs) {
        std::string joined = dir->name;
        joined += file;
        FileTime time =
            snapshot ? snapshot_time(*dir, file) : file_time(joined, is_current(dir) ? held : NO_HELD_STATUS);
        if (time == 0) continue;
        if (!target) target = find_target(joined);
        if (!target) target = ensure_target(file);
        return record_found(target, is_current(dir) ? std::string_view(target->name) : joined, time);
    }
    // Not found along the list: no record is made, whatever `create` says.
    return nullptr;
}

}  // namespace

DirSearchState& dir_search_state() { return *make_run().dir_search; }

SearchDir& dir_add(std::string_view name) {
    DirSearchState& state = dir_search_state();
    std::string stored = join_directory(name, "");
    // `.\` is the current directory just as `./` is.
    if (stored == ".\\") stored = CURRENT_DIR;
    if (SearchDir* existing = state.dir_index.find(stored)) return *existing;
    SearchDir& dir = state.search_dirs.emplace_back();
    dir.name = std::move(stored);
    state.dir_index.insert(&dir);
    if (!is_current(&dir)) state.search_paths_used = true;
    if (make_state().options.dir_snapshot) take_snapshot(dir);
    return dir;
}

void path_list_parse(std::string_view suffix, std::string_view text) {
    std::string expanded = expand_text(text);
    std::string_view rest = expanded;
    SearchPath* list = nullptr;
    for (std::size_t start = 0; start <= rest.size();) {
        std::size_t end = std::min(rest.find(';', start), rest.size());
        std::string_view element = rest.substr(start, end - start);
        start = end + 1;
        // Leading blanks are dropped; trailing ones belong to the name.
        while (!element.empty() && is_white(element.front())) element.remove_prefix(1);
        if (element.empty()) continue;
        if (!list) {
            list = new_search_path(suffix);
            list->dirs.push_back(&dir_add("."));
            if (element == ".") continue;
        }
        list->dirs.push_back(&dir_add(element));
    }
}

const std::vector<SearchDir*>* path_list_for(std::string_view extension) {
    DirSearchState& state = dir_search_state();
    if (!extension.empty())
        for (const SearchPath* list : state.suffix_paths)
            if (names_equal(list->suffix, extension)) return &list->dirs;
    return state.default_path ? &state.default_path->dirs : nullptr;
}

void setup_search_paths() {
    DirSearchState& state = dir_search_state();
    // Table order decides which of two lists for one suffix is found first.
    for (const Macro* macro : macro_table().index.in_bucket_order()) {
        std::string_view name = macro->name;
        if (!name.starts_with("VPATH") || !macro->value) continue;
        if (name.size() == 5)
            path_list_parse("", *macro->value);
        else if (name[5] == '.')
            path_list_parse(name.substr(5), *macro->value);
    }
    state.cwd_dir = &dir_add(".");
    if (!state.default_path) path_list_parse("", ".");
}

FileTime snapshot_time(const SearchDir& dir, std::string_view name) {
    auto it = dir.entry_index.find(snapshot_key(name));
    if (it == dir.entry_index.end()) return 0;
    std::string path = dir.name + std::string(name);
    if (FileTime revision = pvcs_revision_time(path)) return revision;
    if (FileTime version = tlib_version_time(path)) return version;
    return dir.entries[it->second].time;
}

std::string short_name(std::string_view name) {
    std::size_t dot = name.find('.');
    std::string cut(name.substr(0, std::min<std::size_t>(dot, 8)));
    if (dot != std::string_view::npos) {
        cut += '.';
        cut += name.substr(dot + 1, 3);
    }
    return cut;
}

// A file is searched for once per record: a record with a found path is
// answered from memory.
Target* locate(std::string_view name, bool create) { return locate_as(find_target(name), name, create); }

Target* locate_target(Target* target, bool create) {
    // The record is the one its name finds unless it has a twin in another
    // case, which the lookup may find first.
    Target* found = target->state & TS_CASE_TWIN ? find_target(target->name) : target;
    return locate_as(found, target->name, create);
}

std::vector<const SearchPath*> search_lists() {
    const DirSearchState& state = dir_search_state();
    std::vector<const SearchPath*> lists(state.suffix_paths.begin(), state.suffix_paths.end());
    if (state.default_path) lists.push_back(state.default_path);
    return lists;
}

const std::deque<SearchDir>& search_directories() { return dir_search_state().search_dirs; }

}  // namespace kivo
