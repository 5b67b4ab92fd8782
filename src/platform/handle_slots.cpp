/*
 * Points standard handles at files or at each other and puts them back later. A redirection first
 * saves the handle in its slot, then duplicates the new target over it. undo() works from the
 * slots: -1 marks a handle left alone, which it skips.
 */
#include "platform/handle_slots.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/fs.h"

namespace kivo {

namespace {
int retry_dup2(int from, int to) {
    int r;
    do r = ::dup2(from, to);
    while (r < 0 && errno == EINTR);
    return r;
}
}  // namespace

bool HandleSlots::save(int handle) {
    if (saved_[handle] >= 0) return true;
    // Numbers from 10 up keep the copy clear of handles 0 to 2; close-on-exec keeps it out of
    // programs started meanwhile.
    int copy = ::fcntl(handle, F_DUPFD_CLOEXEC, 10);
    if (copy < 0 && errno != EBADF) return false;
    saved_[handle] = copy < 0 ? -2 : copy;  // -2: the handle was closed before
    return true;
}

RedirectResult HandleSlots::open_onto(int handle, std::string_view name, bool output, bool append) {
    // Text already buffered must reach the old target before the handle changes.
    std::fflush(nullptr);
    std::string host = file_system().host_name(name);
    int flags = output ? (O_RDWR | O_CREAT | (append ? 0 : O_TRUNC)) : O_RDONLY;
    int fd = ::open(host.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return RedirectResult::cannot_open;
    if (output && append) ::lseek(fd, 0, SEEK_END);
    if (!save(handle) || retry_dup2(fd, handle) < 0) {
        ::close(fd);
        return RedirectResult::cannot_assign;
    }
    ::close(fd);
    return RedirectResult::ok;
}

RedirectResult HandleSlots::error_onto_output() {
    std::fflush(nullptr);
    if (!save(2) || retry_dup2(1, 2) < 0) return RedirectResult::cannot_assign;
    return RedirectResult::ok;
}

void HandleSlots::undo() {
    if (!active()) return;
    // Flushed while the handles still point at the files, or late text would land in the restored
    // output.
    std::fflush(nullptr);
    for (int handle = 0; handle < 3; ++handle) {
        int saved = saved_[handle];
        if (saved == -1) continue;
        if (saved == -2) {
            ::close(handle);
        } else {
            retry_dup2(saved, handle);
            ::close(saved);
        }
        saved_[handle] = -1;
    }
}

bool HandleSlots::active() const { return saved_[0] != -1 || saved_[1] != -1 || saved_[2] != -1; }

}  // namespace kivo
