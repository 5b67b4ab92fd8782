#pragma once
// Faults injected into another file system (the in-memory one or the
// host's), installed for the lifetime of the object: the n-th write
// fails, the disk fills up after so many bytes (the failing write puts
// down what still fits), renames are refused, or the flush of a file is.
// Writes are counted through write_file() and through open files alike.
#include <cerrno>
#include <memory>

#include "support/forwarding_file_system.h"

namespace kivo::testing {

class FaultyFileSystem final : public ForwardingFileSystem {
public:
    explicit FaultyFileSystem(FileSystem& inner) : ForwardingFileSystem(inner) { set_file_system(this); }
    ~FaultyFileSystem() override { set_file_system(&inner()); }
    FaultyFileSystem(const FaultyFileSystem&) = delete;
    FaultyFileSystem& operator=(const FaultyFileSystem&) = delete;

    int fail_write = 0;    // the number of the write that fails (from 1); 0: none
    long disk_space = -1;  // bytes that still fit; -1: no limit
    bool refuse_rename = false;
    bool refuse_sync = false;
    int writes = 0;

    bool write_file(std::string_view name, std::string_view contents) override;
    std::unique_ptr<OpenFile> open(std::string_view name, OpenMode mode) override;
    bool rename_file(std::string_view from, std::string_view to) override;
    std::unique_ptr<OpenFile> through_descriptor(int descriptor) override;

    // How much of a write of `size` bytes goes down, and whether it
    // succeeds (errno is set when not).
    struct Allowed {
        std::size_t bytes;
        bool ok;
    };
    Allowed allow_write(std::size_t size);

private:
    std::unique_ptr<OpenFile> faulty(std::unique_ptr<OpenFile> file);
};

}  // namespace kivo::testing
