/*
 * Puts whole contents at a name by one of two routes, picked by an lstat of the host's form of
 * that name. A regular file or link goes through a replacement that counts only once committed; a
 * missing name gets a temporary file linked in beside it. The second route works relative to one
 * open directory descriptor, so every step acts in the same directory.
 */
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/file_replacement.h"
#include "platform/fs.h"
#include "platform/tempfile.h"

namespace kivo {
namespace {

// Closes a descriptor on every way out.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

bool replace_existing(std::string_view name, std::string_view contents) {
    FileReplacement replacement(name);
    OpenFile* file = replacement.file();
    if (!file || !file->write(contents.data(), contents.size())) return false;
    return replacement.commit() == ReplaceResult::done;
}

// The permission bits a newly created file gets here.
mode_t new_file_mode() {
    // umask can be read only by setting it, so it is zero until the next call; a mask of 022 gives
    // 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A new file under a fresh name in `directory` (held open), written by its
// descriptor and then linked to `base`; the temporary name goes either way.
bool create_new(int directory, const std::string& base, std::string_view contents) {
    TempFileResult made = create_temp_file_at(directory, ".kivo-", ".tmp");
    if (!made.file) {
        errno = made.error;
        return false;
    }
    TempFile& file = *made.file;
    std::string temporary = file.name();
    std::size_t slash = temporary.rfind('/');
    if (slash != std::string::npos) temporary.erase(0, slash + 1);
    // Mode and data are settled before the link makes the name visible; linkat fails with EEXIST
    // if the name has appeared since the lstat.
    bool linked = file.write(contents) && ::fchmod(file.descriptor(), new_file_mode()) == 0 &&
                  ::fsync(file.descriptor()) == 0 && file.close() &&
                  ::linkat(directory, temporary.c_str(), directory, base.c_str(), 0) == 0;
    // Kept because the cleanup calls below may overwrite the errno the caller reads.
    int error = errno;
    ::unlinkat(directory, temporary.c_str(), 0);
    if (linked) ::fsync(directory);
    errno = error;
    return linked;
}

}  // namespace

bool write_output_file(std::string_view name, std::string_view contents) {
    std::string host = file_system().host_name(name);
    struct stat st;
    // lstat does not follow links, so a dangling one counts as existing.
    if (::lstat(host.c_str(), &st) == 0) {
        if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return replace_existing(name, contents);
        errno = EISDIR;
        return false;
    }
    if (errno != ENOENT) return false;
    std::size_t slash = host.rfind('/');
    // "out/a" gives "out", "/a" gives "/", and "a" gives ".".
    std::string directory_name = slash == std::string::npos ? "." : host.substr(0, slash == 0 ? 1 : slash);
    std::string base = slash == std::string::npos ? host : host.substr(slash + 1);
    Descriptor directory{::open(directory_name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (directory.fd < 0) return false;
    return create_new(directory.fd, base, contents);
}

}  // namespace kivo
