/*
 * Serves bytes at any offset from one cached block of the file. byte_at answers from the block or
 * has load replace it; next and take build on byte_at and advance position_, which byte_at itself
 * leaves alone.
 */
#include "make/archives/archive_file.h"

namespace kivo {

std::optional<ArchiveFile> ArchiveFile::open(std::string_view path) {
    std::unique_ptr<OpenFile> file = file_system().open(path, OpenMode::read);
    if (!file) return std::nullopt;
    return ArchiveFile(std::move(file));
}

bool ArchiveFile::load(std::uint64_t offset) {
    // Windows start at multiples of WINDOW: offset 70000 loads from 65536 and finds its byte at
    // index 4464.
    window_start_ = offset - offset % WINDOW;
    window_.resize(WINDOW);
    window_valid_ = false;
    std::size_t filled = 0;
    if (file_->seek(window_start_)) {
        // One read may return less than asked, so it repeats until the window is full; a short
        // window can then be taken as the end.
        while (filled < WINDOW) {
            long n = file_->read(window_.data() + filled, WINDOW - filled);
            if (n <= 0) break;
            filled += static_cast<std::size_t>(n);
        }
    }
    window_.resize(filled);
    window_valid_ = true;
    return offset - window_start_ < window_.size();
}

int ArchiveFile::byte_at(std::uint64_t offset) {
    bool inside = window_valid_ && offset >= window_start_ && offset - window_start_ < window_.size();
    if (!inside) {
        // A short window is the end of the file: nothing lies beyond it.
        bool beyond_end = window_valid_ && window_.size() < WINDOW && offset >= window_start_;
        if (beyond_end || !load(offset)) return -1;
    }
    return static_cast<unsigned char>(window_[offset - window_start_]);
}

int ArchiveFile::next() {
    int c = byte_at(position_);
    if (c >= 0) ++position_;
    return c;
}

bool ArchiveFile::take(std::size_t count, std::string& out) {
    out.clear();
    if (count == 0) return true;
    // Testing the last byte first rejects a length that runs past the end before memory is
    // reserved for it.
    if (byte_at(position_ + count - 1) < 0) return false;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) out += static_cast<char>(byte_at(position_ + i));
    position_ += count;
    return true;
}

}  // namespace kivo
