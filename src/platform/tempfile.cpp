/*
 * Creates files under names nobody else holds and wraps each in an owner of its descriptor. Both
 * public creators build a name with six placeholder characters and hand their offset to one loop,
 * which refills them until an exclusive open succeeds or fails for a reason other than a taken
 * name.
 */
#include "platform/tempfile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/fs.h"

namespace kivo {
namespace {

constexpr std::string_view NAME_CHARACTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int UNIQUE_LENGTH = 6;
// As many tries as the C library's unique-name routines make.
constexpr long ATTEMPTS = 62L * 62L * 62L;

// Fills the six characters from the system's random source, falling back
// on a counter mixed with the process id when it is unavailable.
void fill_unique(char* at) {
    unsigned char random[UNIQUE_LENGTH];
    static unsigned long counter = 0;
    // GRND_NONBLOCK makes the call fail rather than wait when the random pool is not ready, and a
    // failed or short result takes the fallback. The counter gives successive calls different
    // starting values.
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        unsigned long value = (static_cast<unsigned long>(::getpid()) << 16) ^ ++counter * 2654435761UL;
        for (unsigned char& r : random) {
            r = static_cast<unsigned char>(value);
            value = value * 6364136223846793005UL + 1442695040888963407UL;
        }
    }
    // The remainder turns a byte into an index: 200 % 62 is 14, which picks O.
    for (int i = 0; i < UNIQUE_LENGTH; ++i) at[i] = NAME_CHARACTERS[random[i] % NAME_CHARACTERS.size()];
}

TempFileResult create_in(int directory, std::string name, std::size_t unique_at) {
    TempFileResult result;
    // Preset for running out of tries, so that names_used_up() then holds.
    result.error = EEXIST;
    for (long attempt = 0; attempt < ATTEMPTS; ++attempt) {
        fill_unique(name.data() + unique_at);
        int fd;
        do fd = ::openat(directory, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            result.file.emplace(std::move(name), fd);
            result.error = 0;
            return result;
        }
        if (errno != EEXIST) {
            result.error = errno;
            return result;
        }
    }
    return result;
}

}  // namespace

TempFile::TempFile(TempFile&& other) noexcept
    : name_(std::move(other.name_)), descriptor_(std::exchange(other.descriptor_, -1)) {}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
    // Without this test a self-assignment would close the descriptor it has to keep.
    if (this != &other) {
        close();
        name_ = std::move(other.name_);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

TempFile::~TempFile() { close(); }

bool TempFile::write(std::string_view text) {
    if (descriptor_ < 0) return false;
    while (!text.empty()) {
        ssize_t n = ::write(descriptor_, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        // A write that accepts nothing counts as failure; going on would loop without progress.
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::optional<std::string> TempFile::read_all() const {
    if (descriptor_ < 0) return std::nullopt;
    std::string contents;
    char buffer[65536];
    for (off_t at = 0;;) {
        // pread leaves the file position alone, so a later write() continues where the last one
        // ended.
        ssize_t n = ::pread(descriptor_, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return contents;
        contents.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

bool TempFile::close() {
    if (descriptor_ < 0) return true;
    // Cleared first, so that a second close() or the destructor does nothing. An interrupted close
    // counts as success, since Linux has released the descriptor by then.
    int fd = std::exchange(descriptor_, -1);
    return ::close(fd) == 0 || errno == EINTR;
}

TempFileResult create_temp_file(std::string_view prefix, std::string_view suffix) {
    std::string name = host_separators(prefix);
    // Measured after the separator conversion, so the offset fits the name that is opened.
    std::size_t unique_at = name.size();
    name.append(UNIQUE_LENGTH, 'X');
    name += suffix;
    return create_in(AT_FDCWD, std::move(name), unique_at);
}

TempFileResult create_temp_file_at(int directory, std::string_view prefix, std::string_view suffix) {
    std::string name(prefix);
    std::size_t unique_at = name.size();
    name.append(UNIQUE_LENGTH, 'X');
    name += suffix;
    return create_in(directory, std::move(name), unique_at);
}

}  // namespace kivo
