/*
 * Answers status queries from the public times map, which the benchmark fills before the run.
 * host_name echoes its argument and current_directory is fixed at "/". The remaining overrides
 * report failure or nothing found, so code that lists, reads or writes files gets no help here.
 */
#pragma once
// A file system for benchmarks: file times from a map, nothing else, so
// what is measured is make's own work. Subclasses add what they count.
#include <string>
#include <unordered_map>

#include "platform/fs.h"

namespace kivo {

class TimesInMemory : public FileSystem {
public:
    std::unordered_map<std::string, FileTime> times;

    std::string host_name(std::string_view name) override { return std::string(name); }
    std::optional<FileStatus> status(std::string_view name) override {
        // Keys match byte for byte: "a.c" stored does not answer for "A.c" or "./a.c". A missing
        // key means the file does not exist.
        auto it = times.find(std::string(name));
        if (it == times.end()) return std::nullopt;
        FileStatus s;
        // Only the time is filled in; other fields stay as FileStatus initialises them.
        s.time = it->second;
        return s;
    }
    std::optional<std::vector<DirEntry>> find(std::string_view, std::string_view) override { return std::nullopt; }
    std::optional<std::string> read_file(std::string_view) override { return std::nullopt; }
    bool write_file(std::string_view, std::string_view) override { return false; }
    std::unique_ptr<OpenFile> open(std::string_view, OpenMode) override { return nullptr; }
    bool remove_file(std::string_view) override { return false; }
    bool rename_file(std::string_view, std::string_view) override { return false; }
    bool set_time(std::string_view, FileTime) override { return false; }
    bool set_read_only(std::string_view, bool) override { return false; }
    std::optional<std::string> current_directory() override { return std::string("/"); }
    bool change_directory(std::string_view) override { return false; }
};

}  // namespace kivo
