#include "platform/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/tempfile.h"

namespace kivo {
namespace {

// The file a name finally stands for, so that a link stays a link.
std::string resolved_target(const std::string& host) {
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return host;
    char* real = ::realpath(host.c_str(), nullptr);
    if (!real) return host;
    std::string result(real);
    std::free(real);
    return result;
}

void sync_directory_of(const std::string& name) {
    std::size_t slash = name.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : name.substr(0, slash == 0 ? 1 : slash);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

FileReplacement::FileReplacement(std::string_view name) : target_(resolved_target(file_system().host_name(name))) {
    // A short name of its own, so that a long file name does not make it
    // too long.
    std::size_t slash = target_.rfind('/');
    std::string directory = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    auto temporary = create_temp_file(directory + ".kivo-", ".tmp");
    if (!temporary) return;
    temporary_ = *temporary;
    file_ = file_system().open(temporary_, OpenMode::read_write);
}

FileReplacement::~FileReplacement() {
    file_.reset();
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

bool FileReplacement::commit(FileTime time) { return finish(&time); }

bool FileReplacement::commit() { return finish(nullptr); }

bool FileReplacement::finish(const FileTime* time) {
    if (!file_ || temporary_.empty()) return false;
    bool synced = file_->sync();
    file_.reset();
    if (!synced) return false;
    struct stat original;
    if (::stat(target_.c_str(), &original) != 0) return false;
    if (::chmod(temporary_.c_str(), original.st_mode & 07777) != 0) return false;
    struct stat made;
    if (::stat(temporary_.c_str(), &made) == 0 && (made.st_uid != original.st_uid || made.st_gid != original.st_gid)) {
        // Only the owner's group, or root, can keep these; the contents are
        // what matters, so a refusal does not stop the replacement.
        if (::chown(temporary_.c_str(), original.st_uid, original.st_gid) != 0) {
        }
        ::chmod(temporary_.c_str(), original.st_mode & 07777);  // chown may clear set-id bits
    }
    if (time && !file_system().set_time(temporary_, *time)) return false;
    if (!file_system().rename_file(temporary_, target_)) return false;
    temporary_.clear();
    sync_directory_of(target_);
    return true;
}

}  // namespace kivo
