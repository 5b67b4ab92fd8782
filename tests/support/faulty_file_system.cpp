/*
 * Writes, flushes and renames go on to the inner file system unless a fault is set for them.
 * write_file() and FaultyFile::write() both ask allow_write() first, so they share one count of
 * writes and one disk space. Files opened for writing come back wrapped in a FaultyFile, which
 * refers to this object and must not outlive it.
 */
#include "support/faulty_file_system.h"

namespace kivo::testing {
namespace {

class FaultyFile final : public ForwardingOpenFile {
public:
    FaultyFile(std::unique_ptr<OpenFile> inner, FaultyFileSystem& faults)
        : ForwardingOpenFile(std::move(inner)), faults_(faults) {}

    bool write(const void* buffer, std::size_t size) override {
        FaultyFileSystem::Allowed allowed = faults_.allow_write(size);
        if (allowed.bytes > 0 && !inner().write(buffer, allowed.bytes)) return false;
        return allowed.ok;
    }
    bool sync() override {
        if (faults_.refuse_sync) {
            errno = EIO;
            return false;
        }
        return inner().sync();
    }

private:
    FaultyFileSystem& faults_;
};

}  // namespace

FaultyFileSystem::Allowed FaultyFileSystem::allow_write(std::size_t size) {
    ++writes;
    // The count has already gone up, so fail_write = 1 refuses the first write. A write refused
    // here uses up no disk space.
    if (fail_write != 0 && writes == fail_write) {
        errno = EIO;
        return {0, false};
    }
    if (disk_space < 0) return {size, true};
    if (static_cast<std::size_t>(disk_space) >= size) {
        disk_space -= static_cast<long>(size);
        return {size, true};
    }
    // With disk_space 10, a write of 6 leaves 4; a second write of 6 gets {4, false} and leaves 0.
    std::size_t fits = static_cast<std::size_t>(disk_space);
    disk_space = 0;
    errno = ENOSPC;
    return {fits, false};
}

bool FaultyFileSystem::write_file(std::string_view name, std::string_view contents) {
    Allowed allowed = allow_write(contents.size());
    if (allowed.ok) return inner().write_file(name, contents);
    // The inner write may change errno, so the value from allow_write() is kept and put back for
    // the caller.
    int error = errno;
    // The part that fits is written, as a full disk does; the write fails either way.
    if (allowed.bytes > 0) (void)inner().write_file(name, contents.substr(0, allowed.bytes));
    errno = error;
    return false;
}

std::unique_ptr<OpenFile> FaultyFileSystem::open(std::string_view name, OpenMode mode) {
    auto file = inner().open(name, mode);
    // Files opened for reading are not wrapped, so refuse_sync does not reach them.
    if (!file || mode == OpenMode::read) return file;
    return faulty(std::move(file));
}

bool FaultyFileSystem::rename_file(std::string_view from, std::string_view to) {
    if (refuse_rename) {
        errno = EACCES;
        return false;
    }
    return inner().rename_file(from, to);
}

std::unique_ptr<OpenFile> FaultyFileSystem::through_descriptor(int descriptor) {
    return faulty(inner().through_descriptor(descriptor));
}

std::unique_ptr<OpenFile> FaultyFileSystem::faulty(std::unique_ptr<OpenFile> file) {
    if (!file) return file;
    return std::make_unique<FaultyFile>(std::move(file), *this);
}

}  // namespace kivo::testing
