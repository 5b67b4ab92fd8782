/*
 * Carries out file operations with POSIX calls for names that may use backslashes and the wrong
 * case. Lookups and opens turn the separators round, try the name as written, and match it without
 * case through the cached directory listings only when it is missing; the operations that change
 * files get their host name from host_name() in the same order. Open descriptors are wrapped in an
 * object that may or may not own them. One process-wide pointer selects the file system in force,
 * and the free functions and base-class defaults at the end work through it or beside it.
 */
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/directory_listings.h"
#include "platform/fs.h"
#include "platform/threads.h"
#include "platform/wildcard.h"

namespace kivo {
namespace {

// Works from the mode bits alone, not from what this user may do: mode 0444 is read-only even for
// root, and 0644 is not. Directories usually carry execute bits, so only regular files count as
// executable.
FileStatus status_of(const struct stat& st, bool with_time = true) {
    FileStatus s;
    s.is_directory = S_ISDIR(st.st_mode);
    s.read_only = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    s.executable = S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    s.size = static_cast<std::uint64_t>(st.st_size);
    if (with_time) s.time = pack_dos_time(st.st_mtime);
    return s;
}

class PosixOpenFile final : public OpenFile {
public:
    // With `owned` false the destructor leaves the descriptor open, which through_descriptor()
    // relies on because its caller goes on using it.
    explicit PosixOpenFile(int fd, bool owned = true) : fd_(fd), owned_(owned) {}
    ~PosixOpenFile() override {
        if (owned_) ::close(fd_);
    }
    // A signal that arrives before any data is no error, so the read is repeated. The count may be
    // less than `size`, and 0 means the end of the file.
    long read(void* buffer, std::size_t size) override {
        ssize_t n;
        do n = ::read(fd_, buffer, size);
        while (n < 0 && errno == EINTR);
        return static_cast<long>(n);
    }
    bool write(const void* buffer, std::size_t size) override {
        auto* p = static_cast<const char*>(buffer);
        // One call may take only part of the data: if 4096 of 10000 bytes are written, the next
        // round starts at the remaining 5904. After a failure the bytes already written stay in
        // the file.
        while (size > 0) {
            ssize_t n = ::write(fd_, p, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            p += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
    bool seek(std::uint64_t offset) override { return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0; }
    std::optional<std::uint64_t> size() override {
        struct stat st;
        if (::fstat(fd_, &st) != 0) return std::nullopt;
        return static_cast<std::uint64_t>(st.st_size);
    }
    bool truncate(std::uint64_t size) override { return ::ftruncate(fd_, static_cast<off_t>(size)) == 0; }
    bool sync() override { return ::fsync(fd_) == 0; }
    std::optional<FileIdentity> identity() override {
        struct stat st;
        if (::fstat(fd_, &st) != 0) return std::nullopt;
        return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    }

private:
    int fd_;
    bool owned_;
};

class PosixFileSystem final : public FileSystem {
public:
    std::string host_name(std::string_view name) override {
        std::string host = host_separators(name);
        struct stat st;
        // lstat, not stat, so a link whose target is gone still counts as existing and keeps its
        // spelling. An empty name is returned empty.
        if (host.empty() || ::lstat(host.c_str(), &st) == 0) return host;
        return resolve_case(host);
    }

    std::optional<FileStatus> status(std::string_view name) override { return looked_up(name, true); }

    std::optional<FileStatus> status_without_time(std::string_view name) override { return looked_up(name, false); }

    void status_as_written(std::size_t count, const std::function<std::string_view(std::size_t)>& name,
                           const std::function<void(std::size_t, const FileStatus&)>& found,
                           unsigned threads) override {
        // Nothing here touches listings_ or in_directory_, so the threads share no state of this
        // object. That is also why a name in the wrong case is simply not reported.
        for_each_on_threads(count, threads, [&](std::size_t i) {
            // The host name in a buffer on the stack: the threads share
            // no allocator for it. A name that does not fit has no file.
            std::string_view written = name(i);
            char host[PATH_MAX];
            // The terminating zero needs a place too, so the longest name accepted has PATH_MAX -
            // 1 characters.
            if (written.empty() || written.size() >= sizeof host) return;
            for (std::size_t k = 0; k < written.size(); ++k) host[k] = written[k] == '\\' ? '/' : written[k];
            host[written.size()] = '\0';
            struct stat st;
            if (::stat(host, &st) == 0) found(i, status_of(st));
        });
    }

    std::optional<std::vector<DirEntry>> find(std::string_view directory, std::string_view pattern) override {
        std::string dir = directory.empty() ? std::string(".") : host_name(directory);
        DIR* d = ::opendir(dir.c_str());
        if (!d) return std::nullopt;
        std::vector<DirEntry> entries;
        while (struct dirent* e = ::readdir(d)) {
            std::string_view entry_name = e->d_name;
            if (entry_name == "." || entry_name == "..") continue;
            if (!dos_wildcard_match(pattern, entry_name)) continue;
            std::string path = dir + "/" + std::string(entry_name);
            struct stat st;
            // stat follows links, so an entry is described by its target. One that vanished since
            // readdir, or a link to nothing, is left out and the listing goes on.
            if (::stat(path.c_str(), &st) != 0) continue;
            entries.push_back({std::string(entry_name), status_of(st)});
        }
        ::closedir(d);
        return entries;
    }

    std::optional<std::string> read_file(std::string_view name) override {
        std::string host = host_separators(name);
        int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
        // Only a missing name or directory is worth a match without case; a refusal such as EACCES
        // would not go away with another spelling.
        if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
            std::string resolved = resolve_case(host);
            if (resolved != host) fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
        }
        if (fd < 0) return std::nullopt;
        struct stat st;
        // Opening a directory for reading succeeds, so it has to be caught here. errno is set
        // after the close, which could otherwise overwrite it.
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            errno = EISDIR;
            return std::nullopt;
        }
        std::string contents;
        char buffer[65536];
        for (;;) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                ::close(fd);
                return std::nullopt;
            }
            if (n == 0) break;
            contents.append(buffer, static_cast<size_t>(n));
        }
        ::close(fd);
        return contents;
    }

    bool write_file(std::string_view name, std::string_view contents) override {
        std::string host = host_name(name);
        int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return false;
        // From here the object owns the descriptor and closes it on return, whether or not the
        // write succeeds.
        PosixOpenFile file(fd);
        return file.write(contents.data(), contents.size());
    }

    std::unique_ptr<OpenFile> open(std::string_view name, OpenMode mode) override {
        // One call when the name exists as written, the common case; the
        // case-blind match only for a name missing so.
        const int flags = (mode == OpenMode::read ? O_RDONLY : O_RDWR) | O_CLOEXEC;
        std::string host = host_separators(name);
        int fd = ::open(host.c_str(), flags);
        if (fd < 0 && !host.empty() && (errno == ENOENT || errno == ENOTDIR)) {
            // The match makes system calls of its own that can change errno. When it finds no
            // other spelling, the reason for the first failure is put back for the caller.
            const int missing = errno;
            std::string resolved = resolve_case(host);
            if (resolved != host)
                fd = ::open(resolved.c_str(), flags);
            else
                errno = missing;
        }
        if (fd < 0) return nullptr;
        return std::make_unique<PosixOpenFile>(fd);
    }

    std::optional<OpenedFile> open_if_regular(std::string_view name) override {
        std::string host = host_separators(name);
        if (host.empty()) return std::nullopt;
        // O_NONBLOCK lets the open of a FIFO without a writer return at once, and O_NOCTTY keeps a
        // terminal from becoming the controlling one. The kind is then checked on the descriptor,
        // so it describes the very file that was opened, even if the name has changed hands.
        int fd = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return std::nullopt;
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return std::nullopt;
        }
        // Reads of a regular file do not heed O_NONBLOCK.
        return OpenedFile{std::make_unique<PosixOpenFile>(fd), status_of(st, false)};
    }

    bool remove_file(std::string_view name) override {
        std::string host = host_name(name);
        return ::unlink(host.c_str()) == 0;
    }

    bool rename_file(std::string_view from, std::string_view to) override {
        // The new name is matched too: renaming to `OUT.TXT` where `out.txt` exists replaces that
        // file instead of adding a second one.
        std::string host_from = host_name(from), host_to = host_name(to);
        return ::rename(host_from.c_str(), host_to.c_str()) == 0;
    }

    bool set_time(std::string_view name, FileTime time) override {
        std::string host = host_name(name);
        struct timespec times[2];
        // Access and modification time both get the same whole second.
        times[0].tv_sec = times[1].tv_sec = unpack_dos_time(time);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        return ::utimensat(AT_FDCWD, host.c_str(), times, 0) == 0;
    }

    bool set_read_only(std::string_view name, bool read_only) override {
        std::string host = host_name(name);
        struct stat st;
        if (::stat(host.c_str(), &st) != 0) return false;
        mode_t mode = st.st_mode & 07777;
        // Setting clears all three write bits, while clearing gives back only the owner's: 0664
        // becomes 0444 and then 0644, not 0664 again.
        mode = read_only ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
        return ::chmod(host.c_str(), mode) == 0;
    }

    std::optional<std::string> current_directory() override {
        std::string buffer(256, '\0');
        for (;;) {
            if (::getcwd(buffer.data(), buffer.size())) {
                // The buffer is larger than the path, so it is cut at the terminating zero;
                // otherwise the comparison in change_directory() would not match.
                buffer.resize(std::strlen(buffer.c_str()));
                in_directory_ = buffer;
                return buffer;
            }
            // ERANGE means the buffer is too small, and it doubles from 256 to 512 and so on.
            // Other errors end the attempt.
            if (errno != ERANGE) return std::nullopt;
            buffer.resize(buffer.size() * 2);
        }
    }

    bool change_directory(std::string_view name) override {
        // A program started runs in a process of its own and cannot move
        // this one: going back to the directory this process is known to
        // be in (by its full name) needs no system call. make does so
        // after every command.
        if (in_directory_ && *in_directory_ == name) return true;
        std::string host = host_name(name);
        bool changed = ::chdir(host.c_str()) == 0;
        bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\');
        // Only a full name is remembered. A relative one such as `..` means another directory
        // after each move, so a later equal name must not be taken for no change. A failed change
        // also forgets the known name, which costs at most one extra call.
        if (changed && absolute)
            in_directory_ = std::string(name);
        else
            in_directory_.reset();
        return changed;
    }

private:
    std::optional<FileStatus> looked_up(std::string_view name, bool with_time) {
        // One call when the name exists as written, the common case.
        std::string host = host_separators(name);
        struct stat st;
        if (host.empty()) return std::nullopt;
        if (::stat(host.c_str(), &st) == 0) return status_of(st, with_time);
        if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;
        std::string resolved = resolve_case(host);
        // An unchanged name was already looked up above, so a second stat could add nothing.
        if (resolved == host || ::stat(resolved.c_str(), &st) != 0) return std::nullopt;
        return status_of(st, with_time);
    }

    // Walks the components; each one missing as written is matched against
    // its directory without case. Components after the first unmatched one
    // stay as written, so a new file is created with its own spelling.
    std::string resolve_case(const std::string& host) {
        // The shorter way settles most names with one listing lookup; the walk runs when it gives
        // no answer. For `Src/New.c` beside a directory `src`, the walk turns `Src` into `src`,
        // finds nothing for `New.c`, and returns `src/New.c`.
        if (std::optional<std::string> quick = resolve_last_component(host)) return std::move(*quick);
        std::string resolved;
        size_t pos = 0;
        if (host[0] == '/') {
            resolved = "/";
            pos = 1;
        }
        bool matching = true;
        // `<=` lets a name ending in a slash run one last round with an empty component, which
        // adds nothing and keeps the slash. Setting pos to one past the end then stops the loop.
        while (pos <= host.size()) {
            size_t slash = host.find('/', pos);
            if (slash == std::string::npos) slash = host.size();
            std::string component = host.substr(pos, slash - pos);
            std::string candidate = resolved + component;
            struct stat st;
            // Empty, `.` and `..` components are copied unchanged, so doubled slashes survive as
            // well. Once `matching` is false, no more lookups are made, as nothing can exist below
            // a missing directory.
            if (matching && !component.empty() && component != "." && component != ".." &&
                ::lstat(candidate.c_str(), &st) != 0) {
                const std::string* match = listings_.match(resolved.empty() ? std::string(".") : resolved, component);
                if (match)
                    candidate = resolved + *match;
                else
                    matching = false;
            }
            resolved = candidate;
            if (slash < host.size()) resolved += '/';
            pos = slash + 1;
        }
        return resolved;
    }

    // When the directory part exists as written (the common case: a
    // target not made yet), only the last component can need matching,
    // and the directory's listing alone answers for it. nullopt when the
    // directory part is missing as written: the walk above handles it.
    std::optional<std::string> resolve_last_component(const std::string& host) {
        size_t slash = host.rfind('/');
        // The directory keeps its final slash, so `/foo` gives `/` and not an empty name. For
        // `src/FOO.C` with a file `foo.c`, dir is `src/`, last is `FOO.C`, and the result is
        // `src/foo.c`.
        std::string dir = slash == std::string::npos ? std::string(".") : host.substr(0, slash + 1);
        std::string_view last = std::string_view(host).substr(slash == std::string::npos ? 0 : slash + 1);
        if (last.empty() || last == "." || last == "..") return std::nullopt;
        DirectoryListings::Lookup found = listings_.lookup(dir, last);
        if (!found.directory) return std::nullopt;
        // With no match the name comes back as written, which callers read as no other spelling
        // found and which lets a new file keep its own.
        if (found.as_written || !found.match) return host;
        // The `.` used for the lookup is not put in front of the result, so a bare name stays
        // bare.
        return (slash == std::string::npos ? std::string() : dir) + *found.match;
    }

    DirectoryListings listings_;
    // The full name of the current directory, when known: the last one
    // changed to by a full name or reported by current_directory().
    std::optional<std::string> in_directory_;
};

// The file system in force and its default; tests install their own.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
PosixFileSystem posix_file_system;
// Never null, because set_file_system() turns null into the default; file_system() dereferences it
// unchecked. The pointer owns nothing, so an installed file system must outlive its use.
FileSystem* current_file_system = &posix_file_system;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

}  // namespace

// The name is resolved by the file system in force, but the identity comes from a real stat of the
// result.
std::optional<FileIdentity> identity_of(std::string_view name) {
    std::string host = file_system().host_name(name);
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Defined on the base class so that a file system that does not override it still gives real
// access to the descriptor. A negative descriptor gives nullptr.
std::unique_ptr<OpenFile> FileSystem::through_descriptor(int descriptor) {
    if (descriptor < 0) return nullptr;
    return std::make_unique<PosixOpenFile>(descriptor, false);
}

// Runs on the calling thread in index order and ignores the thread count. status() may match
// without case, so this can report names that the POSIX version leaves to the caller.
void FileSystem::status_as_written(std::size_t count, const std::function<std::string_view(std::size_t)>& name,
                                   const std::function<void(std::size_t, const FileStatus&)>& found, unsigned) {
    for (std::size_t i = 0; i < count; ++i)
        if (std::optional<FileStatus> status = this->status(name(i))) found(i, *status);
}

std::string host_separators(std::string_view name) {
    std::string host(name);
    for (char& c : host)
        if (c == '\\') c = '/';
    return host;
}

FileSystem& file_system() { return *current_file_system; }
void set_file_system(FileSystem* fs) { current_file_system = fs ? fs : &posix_file_system; }
FileSystem& host_file_system() { return posix_file_system; }

std::optional<std::string> read_standard_input() {
    // Straight from the descriptor: the C++ streams would cost every
    // program their set-up at start.
    std::string contents;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // A failed read drops what was read so far, so the caller gets the whole input or none.
        if (n < 0) return std::nullopt;
        if (n == 0) return contents;
        contents.append(buffer, static_cast<std::size_t>(n));
    }
}

std::size_t open_files_allowed() {
    // Asked once and kept, so a limit changed later in the run is not noticed. If the limit cannot
    // be read, 256 is assumed, and no limit counts as 1048576, which keeps the result a usable
    // number.
    static const std::size_t allowed = [] {
        struct rlimit limit;
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::size_t(256);
        if (limit.rlim_cur == RLIM_INFINITY) return std::size_t(1) << 20;
        return static_cast<std::size_t>(limit.rlim_cur);
    }();
    return allowed;
}

// Must be called before another library or system call has the chance to change errno.
std::string last_error_text() { return std::strerror(errno); }

}  // namespace kivo
