/*
 * Redirects this process's own standard handles and puts them back, and gives direct access to
 * them for text, lines and terminal width. The first redirection of a handle saves a copy of the
 * original; later ones replace only the current target, and restore() returns to the saved state.
 */
#include "platform/std_handles.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/fs.h"

namespace kivo {
namespace {

// Marks a handle that was closed before the redirection.
constexpr int WAS_CLOSED = -2;

// Gives up quietly on an error; the caller is not told.
void write_all(int fd, std::string_view text) {
    const char* p = text.data();
    size_t size = text.size();
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

bool HandleRedirection::input_from(std::string_view name) {
    std::string host = file_system().host_name(name);
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    return fd >= 0 && replace(0, fd, true);
}

bool HandleRedirection::output_to(std::string_view name, bool append) { return open_onto(1, name, append); }

bool HandleRedirection::error_to(std::string_view name, bool append) { return open_onto(2, name, append); }

// Handle 1 is the source and must stay open. The copy is of where output goes now, so output has
// to be redirected first if errors are to follow it.
bool HandleRedirection::error_onto_output() { return replace(2, 1, false); }

bool HandleRedirection::open_onto(int handle, std::string_view name, bool append) {
    std::string host = file_system().host_name(name);
    int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0666);
    return fd >= 0 && replace(handle, fd, true);
}

bool HandleRedirection::replace(int handle, int fd, bool close_fd) {
    // Text still buffered belongs to the old destination.
    std::fflush(nullptr);
    // -1 means nothing saved yet. A second redirection keeps the first copy, the true original.
    if (saved_[handle] == -1) {
        // The copy gets the lowest free number from 10 up, clear of the standard handles, and is
        // not passed on to programs started meanwhile.
        saved_[handle] = ::fcntl(handle, F_DUPFD_CLOEXEC, 10);
        if (saved_[handle] < 0) saved_[handle] = WAS_CLOSED;
    }
    bool ok = ::dup2(fd, handle) >= 0;
    if (close_fd) ::close(fd);
    return ok;
}

// Flushing first sends buffered text to the redirected file. Handles never redirected are left
// alone.
void HandleRedirection::restore() {
    std::fflush(nullptr);
    for (int handle = 0; handle < 3; ++handle) {
        if (saved_[handle] >= 0) {
            ::dup2(saved_[handle], handle);
            ::close(saved_[handle]);
        } else if (saved_[handle] == WAS_CLOSED) {
            ::close(handle);
        }
        saved_[handle] = -1;
    }
}

void write_standard_output(std::string_view text) { write_all(1, text); }
void write_standard_error(std::string_view text) { write_all(2, text); }
bool standard_output_is_terminal() { return ::isatty(1) == 1; }

// No answer when output is not a terminal or the terminal reports a width of zero.
std::optional<unsigned> terminal_columns() {
    struct winsize size {};
    if (::ioctl(1, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
    return size.ws_col;
}

// Reads single bytes so that nothing past the newline is taken from whoever reads handle 0 next.
// Input `ab`, newline, `cd` gives `ab`, then `cd`, then nothing; an empty line gives an empty
// string.
std::optional<std::string> read_standard_input_line() {
    std::string line;
    for (;;) {
        char c;
        ssize_t n = ::read(0, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (line.empty()) return std::nullopt;
            return line;
        }
        if (c == '\n') return line;
        line += c;
    }
}

}  // namespace kivo
