/*
 * Directory, rename, copy and join operations built straight on POSIX calls, answering false when
 * a step fails. Copying and joining share one read-and-write loop, but copying writes into the
 * target itself, while joining fills a temporary file and puts it in place by a final rename.
 * Ending by the interrupt stands apart: it gives up the process's own handling of SIGINT and then
 * raises it.
 */
#include "platform/shell_ops.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/fs.h"
#include "platform/tempfile.h"

namespace kivo {
namespace {

std::string host(std::string_view name) { return file_system().host_name(name); }

// One write may take less than asked: of 65536 bytes it may accept 4096, and the loop goes on with
// the other 61440. A write that accepts nothing counts as a failure, so the loop cannot spin.
bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Appends the whole of `from` to the open file `to_fd`.
bool pump(int from_fd, int to_fd) {
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(from_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!write_all(to_fd, buffer, static_cast<size_t>(n))) return false;
    }
}

// Linux has released the descriptor even when close reports EINTR, so that is no failure and must
// not be retried. Other errors count, since a delayed write error may show up first here.
bool close_checked(int fd) { return ::close(fd) == 0 || errno == EINTR; }

// The mask can be read only by setting it, so it is put back at once. A mask of 022 gives 0644.
mode_t default_file_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool make_directory(std::string_view name) { return ::mkdir(host(name).c_str(), 0777) == 0; }

bool remove_directory(std::string_view name) { return ::rmdir(host(name).c_str()) == 0; }

bool rename_no_replace(std::string_view from, std::string_view to) {
    std::string a = host(from), b = host(to);
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Any other error, EEXIST among them, is the final answer.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the no-replace flag: check, then rename.
    struct stat st;
    // lstat does not follow links, so a dangling link also counts as an existing target.
    if (::lstat(b.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(a.c_str(), b.c_str()) == 0;
}

// Links are followed. The device is compared too, as inode numbers are unique only within one file
// system.
bool same_file(std::string_view a, std::string_view b) {
    struct stat sa, sb;
    if (::stat(host(a).c_str(), &sa) != 0 || ::stat(host(b).c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool copy_file(std::string_view from, std::string_view to) {
    std::string source = host(from), target = host(to);
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st, existing;
    if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(in);
        return false;
    }
    // Truncating the target would destroy the source.
    if (::stat(target.c_str(), &existing) == 0 && existing.st_dev == st.st_dev && existing.st_ino == st.st_ino) {
        ::close(in);
        errno = EINVAL;
        return false;
    }
    // A read-only source of mode 0444 asks for 0644 here, less what the umask takes away.
    int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, (st.st_mode & 0777) | S_IWUSR);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = pump(in, out);
    // Set after the last write, which would otherwise move the modification time to now.
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (ok) ok = ::futimens(out, times) == 0;
    ::close(in);
    if (!close_checked(out)) ok = false;
    return ok;
}

bool concatenate_files(const std::vector<std::string>& sources, std::string_view to) {
    std::string target = host(to);
    // The temporary file shares the target's directory because rename cannot cross file systems:
    // `/a/b.txt` gives the prefix `/a/kc`, a bare `b.txt` gives `kc`.
    size_t slash = target.rfind('/');
    std::string prefix = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "kc";
    TempFileResult made = create_temp_file(prefix, ".tmp");
    if (!made.file) {
        errno = made.error;
        return false;
    }
    // Written through the descriptor that created it, never reopened.
    std::optional<TempFile>& temp = made.file;
    int out = temp->descriptor();
    bool ok = true;
    for (const auto& source : sources) {
        if (!ok) break;
        int in = ::open(host(source).c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) {
            ok = false;
            break;
        }
        ok = pump(in, out);
        ::close(in);
    }
    struct stat st;
    // The rename brings the temporary file's mode along, so an existing target's mode is copied to
    // it first.
    mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : default_file_mode();
    if (ok) ok = ::fchmod(out, mode) == 0;
    // Closed before the rename, so that a write error reported late still leaves the old target in
    // place.
    if (!temp->close()) ok = false;
    if (ok) ok = ::rename(temp->name().c_str(), target.c_str()) == 0;
    if (!ok) {
        // The unlink may change errno; the caller should see the first failure.
        int saved = errno;
        ::unlink(temp->name().c_str());
        errno = saved;
    }
    return ok;
}

// Death by a signal skips stdio's own flush, hence the flush first. The default action must be in
// force and the signal unblocked, or raise would return; _exit with 130 covers that case.
void end_by_interrupt() {
    const int signal_number = SIGINT;
    std::fflush(nullptr);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal_number, &fallback, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal_number);
    ::_exit(128 + signal_number);
}

}  // namespace kivo
