#include "platform/file_replacement.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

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

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when `name` in the directory is still the regular file `expected`.
bool still_there(int directory, const std::string& name, const struct stat& expected) {
    struct stat now;
    return ::fstatat(directory, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(now.st_mode) &&
           same_file(now, expected);
}

}  // namespace

FileReplacement::FileReplacement(std::string_view name, std::optional<FileIdentity> expected) {
    std::string target = resolved_target(file_system().host_name(name));
    std::size_t slash = target.rfind('/');
    if (slash == std::string::npos) {
        base_ = target;
    } else {
        directory_name_ = target.substr(0, slash == 0 ? 1 : slash);
        base_ = target.substr(slash + 1);
    }
    std::string opened = directory_name_.empty() ? std::string(".") : directory_name_;
    directory_ = ::open(opened.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory_ < 0) return;
    if (::fstatat(directory_, base_.c_str(), &original_, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISREG(original_.st_mode)) {
        errno = EINVAL;
        return;
    }
    if (expected && (expected->device != static_cast<std::uint64_t>(original_.st_dev) ||
                     expected->inode != static_cast<std::uint64_t>(original_.st_ino)))
        changed_before_ = true;
    // A short name of its own, so that a long file name does not make it
    // too long.
    TempFileResult made = create_temp_file_at(directory_, ".kivo-", ".tmp");
    if (!made.file) {
        errno = made.error;
        return;
    }
    temporary_ = std::move(made.file);
    if (::fstat(temporary_->descriptor(), &made_) != 0) return;
    file_ = file_system().through_descriptor(temporary_->descriptor());
}

FileReplacement::~FileReplacement() {
    file_.reset();
    if (temporary_) {
        // Only a name that is still the new file is removed.
        if (!keep_temporary_ && still_there(directory_, temporary_->name(), made_))
            ::unlinkat(directory_, temporary_->name().c_str(), 0);
        temporary_.reset();
    }
    if (directory_ >= 0) ::close(directory_);
}

std::string FileReplacement::temporary_name() const {
    if (!temporary_) return std::string();
    return directory_name_.empty() ? temporary_->name() : directory_name_ + "/" + temporary_->name();
}

ReplaceResult FileReplacement::commit(FileTime time) { return finish(&time); }

ReplaceResult FileReplacement::commit() { return finish(nullptr); }

ReplaceResult FileReplacement::finish(const FileTime* time) {
    if (!file_ || !temporary_) return ReplaceResult::failed;
    bool synced = file_->sync();
    file_.reset();
    if (!synced) return ReplaceResult::failed;
    const int fd = temporary_->descriptor();
    const mode_t mode = original_.st_mode & 07777;
    if (::fchmod(fd, mode) != 0) return ReplaceResult::failed;
    if (made_.st_uid != original_.st_uid || made_.st_gid != original_.st_gid) {
        // Only the owner's group, or root, can keep these; the contents are
        // what matters, so a refusal does not stop the replacement.
        if (::fchown(fd, original_.st_uid, original_.st_gid) == 0) ::fchmod(fd, mode);  // chown clears set-id bits
    }
    if (time) {
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = unpack_dos_time(*time);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        if (::futimens(fd, times) != 0) return ReplaceResult::failed;
    }
    // The rename takes whatever the two names hold now: both must still be
    // the files this replacement began with.
    if (changed_before_ || !still_there(directory_, base_, original_) ||
        !still_there(directory_, temporary_->name(), made_)) {
        keep_temporary_ = true;
        return ReplaceResult::changed;
    }
    if (::renameat(directory_, temporary_->name().c_str(), directory_, base_.c_str()) != 0)
        return ReplaceResult::failed;
    temporary_.reset();
    ::fsync(directory_);
    return ReplaceResult::done;
}

}  // namespace kivo
