/*
 * Keeps each file as an entry in a map and installs itself as the current file system while the
 * object lives, so code under test reaches it without being handed it. Whole-file calls work on
 * the map directly, while open gives out a handle that refers to the entry itself, so what is
 * written through it shows at once in files. Listing, renaming and changing directory are refused.
 */
#pragma once
// An in-memory file system for the update tests: names compare exactly,
// times are set by hand, and reads are counted.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/fs.h"

namespace kivo::testing {

class MemoryFileSystem final : public FileSystem {
public:
    struct Entry {
        std::string contents;
        FileTime time = 0;
        bool read_only = false;
        bool directory = false;
    };
    // The transparent comparison lets find take a string_view without building a string. Tests may
    // read and edit this map directly.
    std::map<std::string, Entry, std::less<>> files;
    int reads = 0;

    // Only one instance can be current: a second one takes over, and the destructor of either
    // leaves none installed.
    MemoryFileSystem() { set_file_system(this); }
    ~MemoryFileSystem() override { set_file_system(nullptr); }

    void add(const std::string& name, FileTime time, std::string contents = {}) {
        // An existing entry is overwritten in place, with both flags cleared.
        files[name] = Entry{std::move(contents), time, false, false};
    }

    std::string host_name(std::string_view name) override { return std::string(name); }
    std::optional<FileStatus> status(std::string_view name) override {
        auto it = files.find(name);
        if (it == files.end()) return std::nullopt;
        FileStatus status;
        status.is_directory = it->second.directory;
        status.read_only = it->second.read_only;
        status.size = it->second.contents.size();
        status.time = it->second.time;
        return status;
    }
    std::optional<std::vector<DirEntry>> find(std::string_view, std::string_view) override { return std::nullopt; }
    std::optional<std::string> read_file(std::string_view name) override {
        // Counted before the lookup, so a read of a missing file counts too. Reads through an open
        // handle do not.
        ++reads;
        auto it = files.find(name);
        if (it == files.end() || it->second.directory) return std::nullopt;
        return it->second.contents;
    }
    bool write_file(std::string_view name, std::string_view contents) override {
        // Replaces the whole entry and stamps it with the current time, not one chosen by the
        // test.
        files[std::string(name)] = Entry{std::string(contents), current_file_time(), false, false};
        return true;
    }
    std::unique_ptr<OpenFile> open(std::string_view name, OpenMode mode) override {
        auto it = files.find(name);
        if (it == files.end() || it->second.directory) return nullptr;
        if (mode == OpenMode::read_write && it->second.read_only) return nullptr;
        // The handle keeps a reference to the map's entry. Adding other files does not move it,
        // but the name must not be removed while the handle is in use.
        return std::make_unique<File>(it->second);
    }
    bool remove_file(std::string_view name) override {
        auto it = files.find(name);
        if (it == files.end()) return false;
        files.erase(it);
        return true;
    }
    bool rename_file(std::string_view, std::string_view) override { return false; }
    bool set_time(std::string_view name, FileTime time) override {
        auto it = files.find(name);
        if (it == files.end()) return false;
        it->second.time = time;
        return true;
    }
    bool set_read_only(std::string_view name, bool read_only) override {
        auto it = files.find(name);
        if (it == files.end()) return false;
        it->second.read_only = read_only;
        return true;
    }
    std::optional<std::string> current_directory() override { return std::string("/"); }
    bool change_directory(std::string_view) override { return false; }

private:
    class File final : public OpenFile {
    public:
        explicit File(Entry& entry) : entry_(entry) {}
        long read(void* buffer, std::size_t size) override {
            // At or past the end this gives 0 bytes; the test on position_ also keeps the
            // subtraction from wrapping and copy from throwing.
            std::size_t n = position_ < entry_.contents.size() ? std::min(size, entry_.contents.size() - position_) : 0;
            entry_.contents.copy(static_cast<char*>(buffer), n, position_);
            position_ += n;
            return static_cast<long>(n);
        }
        bool write(const void* buffer, std::size_t size) override {
            // Grows the file first, filling any gap with zero bytes: 2 bytes written at offset 10
            // of a 4-byte file make it 12 long, with 4 to 9 zero.
            if (entry_.contents.size() < position_ + size) entry_.contents.resize(position_ + size);
            entry_.contents.replace(position_, size, static_cast<const char*>(buffer), size);
            position_ += size;
            entry_.time = current_file_time();
            return true;
        }
        bool seek(std::uint64_t offset) override {
            // Moving past the end is allowed; the file grows only when something is written there.
            position_ = offset;
            return true;
        }
        std::optional<std::uint64_t> size() override { return entry_.contents.size(); }
        bool truncate(std::uint64_t size) override {
            // Also lengthens a shorter file with zero bytes, and leaves the position and the time
            // as they were.
            entry_.contents.resize(size);
            return true;
        }
        bool sync() override { return true; }

    private:
        Entry& entry_;
        std::size_t position_ = 0;
    };
};

// A packed time from its fields (odd seconds round down).
inline FileTime dos_time(int year, int month, int day, int hour, int minute, int second) {
    // The year sits in the highest bits and the seconds in the lowest, so later times compare
    // greater. Seconds are stored halved: 9 becomes 4 and reads back as 8. The year must not be
    // before 1980.
    return static_cast<FileTime>(year - 1980) << 25 | static_cast<FileTime>(month) << 21 |
           static_cast<FileTime>(day) << 16 | static_cast<FileTime>(hour) << 11 | static_cast<FileTime>(minute) << 5 |
           static_cast<FileTime>(second / 2);
}

}  // namespace kivo::testing
