/*
 * Files live in one ordered map from canonical name to Entry, and names are brought to that form
 * before they are looked up. Directories need no entry: one exists as soon as a key lies below it,
 * which the order of the map lets lower_bound() find. open() hands out a MemoryFile that works on
 * the entry itself, so its writes show at once in read_file() and status(). The entry must
 * therefore stay in the map while the file is open: remove_file(), rename_file() and clear() take
 * entries away.
 */
#include "support/memory_file_system.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/wildcard.h"

namespace kivo::testing {
namespace {

// Most names need no work: no `\`, no empty, `.` or `..` component.
bool is_canonical(std::string_view name) {
    if (name.empty()) return true;
    // The root `/` is turned away here as well; canonical() then builds the same `/` the long way.
    if (name.find('\\') != std::string_view::npos || name.back() == '/') return false;
    std::size_t start = name[0] == '/' ? 1 : 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

class MemoryFile final : public OpenFile {
public:
    MemoryFile(MemoryFileSystem::Entry& entry, bool writable) : entry_(entry), writable_(writable) {}

    long read(void* buffer, std::size_t size) override {
        std::size_t n = position_ < entry_.contents.size() ? std::min(size, entry_.contents.size() - position_) : 0;
        entry_.contents.copy(static_cast<char*>(buffer), n, position_);
        position_ += n;
        return static_cast<long>(n);
    }
    bool write(const void* buffer, std::size_t size) override {
        if (!writable_) return false;
        // The contents must reach the end of the write before replace() may work at this position.
        // After a seek past the end the gap is filled with zero bytes: writing at 5 in a file of 2
        // bytes makes bytes 2 to 4 zero.
        if (entry_.contents.size() < position_ + size) entry_.contents.resize(position_ + size);
        entry_.contents.replace(position_, size, static_cast<const char*>(buffer), size);
        position_ += size;
        entry_.time = current_file_time();
        return true;
    }
    bool seek(std::uint64_t offset) override {
        position_ = offset;
        return true;
    }
    std::optional<std::uint64_t> size() override { return entry_.contents.size(); }
    bool truncate(std::uint64_t size) override {
        if (!writable_) return false;
        entry_.contents.resize(size);
        return true;
    }
    bool sync() override { return true; }

private:
    MemoryFileSystem::Entry& entry_;
    bool writable_;
    std::size_t position_ = 0;
};

}  // namespace

std::string MemoryFileSystem::canonical(std::string_view name) {
    if (is_canonical(name)) return std::string(name);
    bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\');
    std::vector<std::string> parts;
    std::string part;
    // Closes the component read so far. A `..` takes back the component before it; when there is
    // none, it is dropped in an absolute name and kept in a relative one. So `/../a` gives `/a`,
    // `../../a` stays as it is, and `a\.\..\b` gives `b`.
    auto flush = [&] {
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (char c : name) {
        if (c == '\\' || c == '/')
            flush();
        else
            part += c;
    }
    // The last component has no separator after it to close it.
    flush();
    std::string out = absolute ? "/" : "";
    for (const std::string& p : parts) out += (out.empty() || out == "/" ? "" : "/") + p;
    return out;
}

std::string MemoryFileSystem::key(std::string_view name) const {
    bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\');
    if (!resolve_relative || absolute) return canonical(name);
    // In the working directory `/src`, `b.c` becomes `/src/b.c`, and an empty name becomes `/src`
    // itself.
    return canonical(working_directory + "/" + std::string(name));
}

MemoryFileSystem::Entry& MemoryFileSystem::add(std::string_view name, FileTime time, std::string contents) {
    Entry& e = files[key(name)];
    // An entry already under this name is reset, so its flags and its count of reads do not carry
    // over. The reference returned stays good while other files are added, as map entries do not
    // move.
    e = Entry{};
    e.contents = std::move(contents);
    e.time = time;
    return e;
}

MemoryFileSystem::Entry& MemoryFileSystem::add_directory(std::string_view name, FileTime time) {
    Entry& e = add(name, time);
    e.directory = true;
    return e;
}

MemoryFileSystem::Entry* MemoryFileSystem::entry(std::string_view name) {
    // A canonical name is its own key while relative names are not resolved, so it can be looked
    // up without building a string.
    auto it = !resolve_relative && is_canonical(name) ? files.find(name) : files.find(key(name));
    return it == files.end() ? nullptr : &it->second;
}

void MemoryFileSystem::clear() {
    files.clear();
    status_calls = reads = find_calls = 0;
}

bool MemoryFileSystem::is_implicit_directory(const std::string& path) const {
    if (path.empty() || path == "/") return true;
    // The slash at the end keeps `/src2/a.c` from making `/src` a directory. If some key starts
    // with `below`, the first key not less than it does.
    std::string below = path + "/";
    auto it = files.lower_bound(below);
    return it != files.end() && it->first.starts_with(below);
}

bool MemoryFileSystem::may_read(Entry& e) {
    ++reads;
    // With read_limit 2, the third read of an entry is refused. The entry's own count moves only
    // while a limit is set, but the total above includes refused reads.
    return read_limit == 0 || ++e.reads <= read_limit;
}

std::optional<FileStatus> MemoryFileSystem::status(std::string_view name) {
    ++status_calls;
    FileStatus status;
    if (Entry* e = entry(name)) {
        status.is_directory = e->directory;
        status.read_only = e->read_only;
        status.executable = e->executable && !e->directory;
        status.size = e->contents.size();
        status.time = e->time;
        return status;
    }
    if (!is_implicit_directory(key(name))) return std::nullopt;
    status.is_directory = true;
    status.time = directory_time;
    return status;
}

std::optional<std::vector<DirEntry>> MemoryFileSystem::find(std::string_view directory, std::string_view pattern) {
    ++find_calls;
    std::string dir = key(directory);
    Entry* own = entry(dir);
    // An added entry decides by its own flag; files below the name count only when there is no
    // entry.
    if (own ? !own->directory : !is_implicit_directory(dir)) return std::nullopt;
    std::string prefix = dir.empty() ? "" : dir == "/" ? "/" : dir + "/";
    std::vector<DirEntry> entries;
    std::string last;
    for (auto it = files.lower_bound(prefix); it != files.end() && it->first.starts_with(prefix); ++it) {
        std::string rest = it->first.substr(prefix.size());
        std::size_t slash = rest.find('/');
        std::string name = rest.substr(0, slash);
        // An empty name comes from the root's own entry, or from absolute keys when the empty
        // directory name is listed. The comparison with `last` makes `sub/a.c` and `sub/b.c` give
        // one `sub`.
        if (name.empty() || name == last) continue;
        last = name;
        if (!dos_wildcard_match(pattern, name)) continue;
        DirEntry found{name, {}};
        bool below = slash != std::string::npos;
        found.status.is_directory = below || it->second.directory;
        // When more path follows the name, the entry at hand is a file further down, so its time
        // and size do not belong to the directory listed.
        found.status.time = below ? directory_time : it->second.time;
        if (!below) {
            found.status.read_only = it->second.read_only;
            found.status.size = it->second.contents.size();
        }
        entries.push_back(found);
    }
    return entries;
}

std::optional<std::string> MemoryFileSystem::read_file(std::string_view name) {
    Entry* e = entry(name);
    // may_read() comes last so that missing names and directories are not counted as reads.
    if (!e || e->directory || !may_read(*e)) return std::nullopt;
    return e->contents;
}

bool MemoryFileSystem::write_file(std::string_view name, std::string_view contents) {
    Entry* e = entry(name);
    if (e && (e->directory || e->read_only)) return false;
    // An existing entry keeps its flags and its count of reads; a new one needs no directory to be
    // added first.
    Entry& written = e ? *e : files[key(name)];
    written.contents = std::string(contents);
    written.time = current_file_time();
    return true;
}

std::unique_ptr<OpenFile> MemoryFileSystem::open(std::string_view name, OpenMode mode) {
    Entry* e = entry(name);
    // Opening does not create a file, in either mode; it has to be added or written first.
    if (!e || e->directory) return nullptr;
    if (mode == OpenMode::read_write && e->read_only) return nullptr;
    // Opening for reading counts as one read, however many read() calls follow; opening for
    // writing is not counted.
    if (mode == OpenMode::read && !may_read(*e)) return nullptr;
    return std::make_unique<MemoryFile>(*e, mode == OpenMode::read_write);
}

bool MemoryFileSystem::remove_file(std::string_view name) {
    // Only entries can be removed. A directory that existed just through this file goes away with
    // it.
    auto it = files.find(key(name));
    if (it == files.end() || it->second.directory) return false;
    files.erase(it);
    return true;
}

bool MemoryFileSystem::rename_file(std::string_view from, std::string_view to) {
    auto it = files.find(key(from));
    if (it == files.end()) return false;
    // The entry is taken out before the new key is set, so renaming a file to its own name keeps
    // it. A file already under the new name is replaced.
    Entry moved = std::move(it->second);
    files.erase(it);
    files[key(to)] = std::move(moved);
    return true;
}

bool MemoryFileSystem::change_directory(std::string_view name) {
    if (!resolve_relative) return false;
    // The name is resolved against the old working directory, so `..` in `/src/inc` gives `/src`;
    // a refused change leaves the old one in force.
    std::string dir = key(name);
    Entry* own = entry(dir);
    if (own ? !own->directory : !is_implicit_directory(dir)) return false;
    working_directory = dir;
    return true;
}

bool MemoryFileSystem::set_time(std::string_view name, FileTime time) {
    Entry* e = entry(name);
    // A directory that exists only through files below it has no entry, so its time cannot be set
    // here; it shows directory_time.
    if (!e) return false;
    e->time = time;
    return true;
}

bool MemoryFileSystem::set_read_only(std::string_view name, bool read_only) {
    Entry* e = entry(name);
    if (!e) return false;
    // This counts for later opens and write_file() calls; a MemoryFile already open keeps the
    // right to write it was given.
    e->read_only = read_only;
    return true;
}

}  // namespace kivo::testing
