#pragma once
// Files held in memory for the fuzz targets: the input itself and a few
// fixed ones. Each file can be read only a few times per input, so a file
// that includes itself nests a few levels deep instead of the reader's
// limit: every level may double what the levels before it defined, and
// the limits are tested end to end, not here.
#include <map>
#include <memory>
#include <string>

#include "platform/fs.h"
#include "support/fuzz_host.h"

namespace kivo::fuzzing {

class MemoryFiles final : public FileSystem {
public:
    static constexpr int READS_PER_FILE = 4;

    struct Entry {
        std::string contents;
        bool directory = false;
        int reads = 0;
    };
    std::map<std::string, Entry, std::less<>> files;

    void reset() { files.clear(); }
    void add(const std::string& name, std::string contents) { files[name] = Entry{std::move(contents)}; }

    std::string host_name(std::string_view name) override { return std::string(name); }
    std::optional<FileStatus> status(std::string_view name) override {
        auto it = files.find(name);
        if (it == files.end()) return std::nullopt;
        FileStatus status;
        status.is_directory = it->second.directory;
        status.size = it->second.contents.size();
        status.time = 1;
        return status;
    }
    std::optional<std::vector<DirEntry>> find(std::string_view, std::string_view) override { return std::nullopt; }
    std::optional<std::string> read_file(std::string_view name) override {
        auto it = files.find(name);
        if (it == files.end() || it->second.directory || ++it->second.reads > READS_PER_FILE) return std::nullopt;
        return it->second.contents;
    }
    bool write_file(std::string_view, std::string_view) override { return false; }
    std::unique_ptr<OpenFile> open(std::string_view name, OpenMode mode) override {
        auto it = files.find(name);
        if (it == files.end() || it->second.directory || mode != OpenMode::read) return nullptr;
        if (++it->second.reads > READS_PER_FILE) return nullptr;
        return std::make_unique<Reader>(it->second.contents);
    }
    bool remove_file(std::string_view) override { return false; }
    bool rename_file(std::string_view, std::string_view) override { return false; }
    bool set_time(std::string_view, FileTime) override { return false; }
    bool set_read_only(std::string_view, bool) override { return false; }
    std::optional<std::string> current_directory() override { return std::string("/"); }
    bool change_directory(std::string_view) override { return false; }

private:
    class Reader final : public OpenFile {
    public:
        explicit Reader(const std::string& contents) : contents_(contents) {}
        long read(void* buffer, std::size_t size) override {
            std::size_t n =
                position_ < contents_.size() ? std::min<std::size_t>(size, contents_.size() - position_) : 0;
            contents_.copy(static_cast<char*>(buffer), n, position_);
            position_ += n;
            return static_cast<long>(n);
        }
        bool write(const void*, std::size_t) override { return false; }
        bool seek(std::uint64_t offset) override {
            position_ = offset;
            return true;
        }
        std::optional<std::uint64_t> size() override { return contents_.size(); }
        bool truncate(std::uint64_t) override { return false; }
        bool sync() override { return true; }

    private:
        const std::string& contents_;
        std::uint64_t position_ = 0;
    };
};

// For a target that needs only files in memory and exit as an
// exception: installed once, the same files for every input.
inline MemoryFiles& installed_memory_files() {
    static MemoryFiles* files = [] {
        set_exit_hook(throw_exit);
        auto* fs = new MemoryFiles;
        set_file_system(fs);
        return fs;
    }();
    return *files;
}

}  // namespace kivo::fuzzing
