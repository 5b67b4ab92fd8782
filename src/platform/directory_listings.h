#pragma once
// Directory listings indexed by folded name, for matching a missing name
// without regard to case. A listing is re-read when the directory's
// modification time has changed; from then on the directory is watched:
// the kernel reports each entry created, removed or renamed in it
// (inotify), so a build that creates one file per command does not re-read
// its output directory per command. Where no report can be had (no
// inotify, no watch left), the modification time alone decides. A
// directory replaced by another one (a new inode) is always re-read.
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kivo {

class DirectoryListings {
public:
    DirectoryListings() = default;
    ~DirectoryListings();
    DirectoryListings(const DirectoryListings&) = delete;
    DirectoryListings& operator=(const DirectoryListings&) = delete;

    // The entry of `dir` whose folded name is the folded `component` (the
    // first one the directory listed, when several fold alike); nullptr
    // when there is none or the directory cannot be read. Valid until the
    // next call.
    const std::string* match(const std::string& dir, std::string_view component);

    // What `dir` holds under `component`: whether `dir` is a directory at
    // all, whether the name is there as written, and the first spelling
    // that folds alike (nullptr when none, or when `dir` cannot be read).
    // Valid until the next call.
    struct Lookup {
        bool directory = false;
        bool as_written = false;
        const std::string* match = nullptr;
    };
    Lookup lookup(const std::string& dir, std::string_view component);

private:
    struct Listing {
        dev_t device = 0;
        ino_t inode = 0;
        struct timespec mtime {};
        int watch = -1;  // -1: no reports, validated by mtime
        bool stale = false;
        std::unordered_map<std::string, std::vector<std::string>> by_folded;
    };

    const Listing* listing(const std::string& dir, bool& is_directory);
    bool read_entries(const std::string& dir, Listing& into);
    int watch(const std::string& dir);
    void apply_reports();
    void apply_report(int wd, std::uint32_t mask, std::string_view name);

    int notify_fd_ = -2;  // -2: not opened yet, -1: unavailable
    std::unordered_map<std::string, Listing> listings_;
    std::unordered_map<int, std::vector<std::string>> dirs_of_watch_;
};

}  // namespace kivo
