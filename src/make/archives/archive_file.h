#pragma once
// An archive or list file opened for reading byte by byte. It is read
// through a window, so a large file is never held whole and a record can
// be skipped by moving the position; the end of the file and a read error
// look the same to the readers: no more bytes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs.h"

namespace kivo {

class ArchiveFile {
public:
    // None when the file cannot be opened.
    static std::optional<ArchiveFile> open(std::string_view path);

    // The byte at `offset`, or -1 when there is none.
    int byte_at(std::uint64_t offset);

    // The next byte, or -1 at the end; the position moves on only past a
    // byte that was there.
    int next();
    std::uint64_t position() const { return position_; }
    void set_position(std::uint64_t offset) { position_ = offset; }

    // `count` bytes from the position into `out`; false (position
    // unchanged) when they are not all there.
    bool take(std::size_t count, std::string& out);

private:
    explicit ArchiveFile(std::unique_ptr<OpenFile> file) : file_(std::move(file)) {}
    bool load(std::uint64_t offset);

    static constexpr std::size_t WINDOW = 65536;
    std::unique_ptr<OpenFile> file_;
    std::string window_;
    std::uint64_t window_start_ = 0;
    bool window_valid_ = false;
    std::uint64_t position_ = 0;
};

}  // namespace kivo
