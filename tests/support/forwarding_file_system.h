/*
 * Two base classes hand their calls unchanged to an inner object and return its answer.
 * ForwardingOpenFile owns its inner file, while ForwardingFileSystem holds only a reference, so
 * the inner file system must outlive it. Neither installs itself as the file system in force; that
 * is left to the subclass.
 */
#pragma once
// A file system, and an open file, that pass every call on to another
// one, so that a wrapper overrides only the calls it changes.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs.h"

namespace kivo::testing {

class ForwardingOpenFile : public OpenFile {
public:
    // The inner file must not be null, since the calls below use the pointer without a test. A
    // wrapper has to deal with a failed open before it builds one of these.
    explicit ForwardingOpenFile(std::unique_ptr<OpenFile> inner) : inner_(std::move(inner)) {}

    long read(void* buffer, std::size_t size) override { return inner_->read(buffer, size); }
    bool write(const void* buffer, std::size_t size) override { return inner_->write(buffer, size); }
    bool seek(std::uint64_t offset) override { return inner_->seek(offset); }
    std::optional<std::uint64_t> size() override { return inner_->size(); }
    bool truncate(std::uint64_t size) override { return inner_->truncate(size); }
    bool sync() override { return inner_->sync(); }

protected:
    // A subclass calls through this to get past its own override; calling its own write() from
    // within write() would only come back to itself.
    OpenFile& inner() { return *inner_; }

private:
    std::unique_ptr<OpenFile> inner_;
};

class ForwardingFileSystem : public FileSystem {
public:
    explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

    std::string host_name(std::string_view name) override { return inner_.host_name(name); }
    std::optional<FileStatus> status(std::string_view name) override { return inner_.status(name); }
    std::optional<std::vector<DirEntry>> find(std::string_view directory, std::string_view pattern) override {
        return inner_.find(directory, pattern);
    }
    std::optional<std::string> read_file(std::string_view name) override { return inner_.read_file(name); }
    bool write_file(std::string_view name, std::string_view contents) override {
        return inner_.write_file(name, contents);
    }
    // The inner file is returned as it is, so overriding write_file() alone does not touch writes
    // made through open files. A subclass that wants those too must wrap the file returned here
    // and by through_descriptor().
    std::unique_ptr<OpenFile> open(std::string_view name, OpenMode mode) override { return inner_.open(name, mode); }
    bool remove_file(std::string_view name) override { return inner_.remove_file(name); }
    bool rename_file(std::string_view from, std::string_view to) override { return inner_.rename_file(from, to); }
    bool set_time(std::string_view name, FileTime time) override { return inner_.set_time(name, time); }
    bool set_read_only(std::string_view name, bool read_only) override { return inner_.set_read_only(name, read_only); }
    std::optional<std::string> current_directory() override { return inner_.current_directory(); }
    bool change_directory(std::string_view name) override { return inner_.change_directory(name); }
    std::unique_ptr<OpenFile> through_descriptor(int descriptor) override {
        return inner_.through_descriptor(descriptor);
    }

protected:
    FileSystem& inner() { return inner_; }

private:
    FileSystem& inner_;
};

}  // namespace kivo::testing
