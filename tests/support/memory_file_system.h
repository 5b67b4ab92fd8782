#pragma once
// Files held in memory, installed as the file system for the lifetime of
// the object. Names are taken apart at `\` and `/` and `.` and `..` are
// resolved, so `..\inc\a.h` and `../inc/a.h` are one file; their case
// counts. A directory exists where it was added or where files lie below
// it. Files written get the time of the clock in force (a FakeClock in
// tests that look at times). Status questions, reads and listings are
// counted; each file may be limited to a number of reads.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs.h"

namespace kivo::testing {

class MemoryFileSystem : public FileSystem {
public:
    struct Entry {
        std::string contents;
        FileTime time = 0;
        bool read_only = false;
        bool directory = false;
        bool executable = false;
        int reads = 0;  // of this file, for read_limit
    };
    // By canonical name (see canonical()), absolute when relative names
    // are resolved.
    std::map<std::string, Entry, std::less<>> files;

    // The time of directories that exist only because files lie below
    // them.
    FileTime directory_time = 0;
    // What current_directory() answers. Names are resolved against it
    // (and change_directory() moves it) only with resolve_relative on;
    // otherwise a relative name is a key of its own.
    std::string working_directory = "/";
    bool resolve_relative = false;
    // Reads allowed per file (read_file and open together); 0: no limit.
    int read_limit = 0;

    int status_calls = 0;
    int reads = 0;
    int find_calls = 0;

    MemoryFileSystem() { set_file_system(this); }
    ~MemoryFileSystem() override { set_file_system(nullptr); }
    MemoryFileSystem(const MemoryFileSystem&) = delete;
    MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

    Entry& add(std::string_view name, FileTime time, std::string contents = {});
    Entry& add_directory(std::string_view name, FileTime time = 0);
    // The entry of a file or added directory; nullptr when there is none.
    Entry* entry(std::string_view name);
    // Files, directories and counters gone.
    void clear();

    // The name as the files are keyed: separators as `/`, `.` and `..`
    // resolved, no empty components; a leading `/` is kept.
    static std::string canonical(std::string_view name);

    std::string host_name(std::string_view name) override { return key(name); }
    std::optional<FileStatus> status(std::string_view name) override;
    std::optional<std::vector<DirEntry>> find(std::string_view directory, std::string_view pattern) override;
    std::optional<std::string> read_file(std::string_view name) override;
    bool write_file(std::string_view name, std::string_view contents) override;
    std::unique_ptr<OpenFile> open(std::string_view name, OpenMode mode) override;
    bool remove_file(std::string_view name) override;
    bool rename_file(std::string_view from, std::string_view to) override;
    bool set_time(std::string_view name, FileTime time) override;
    bool set_read_only(std::string_view name, bool read_only) override;
    std::optional<std::string> current_directory() override { return working_directory; }
    bool change_directory(std::string_view name) override;

private:
    std::string key(std::string_view name) const;
    bool is_implicit_directory(const std::string& path) const;
    bool may_read(Entry& entry);
};

// A packed time from its fields (odd seconds round down).
inline FileTime dos_time(int year, int month, int day, int hour, int minute, int second) {
    return static_cast<FileTime>(year - 1980) << 25 | static_cast<FileTime>(month) << 21 |
           static_cast<FileTime>(day) << 16 | static_cast<FileTime>(hour) << 11 | static_cast<FileTime>(minute) << 5 |
           static_cast<FileTime>(second / 2);
}

}  // namespace kivo::testing
