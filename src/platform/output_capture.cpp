#include "platform/output_capture.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kivo {
namespace {

// An unnamed file: a memory file, or an O_TMPFILE file in the temporary
// directory where memory files are not available.
int unnamed_file() {
    int fd = ::memfd_create("kmake-job", MFD_CLOEXEC);
    if (fd >= 0) return fd;
    const char* dir = std::getenv("TMPDIR");
    if (!dir || !*dir) dir = "/tmp";
    return ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

bool same_file(int a, int b) {
    struct stat sa, sb;
    if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void write_all(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a closed output loses the text, as a direct write would
        data += n;
        size -= n;
    }
}

// Copies the file to `target` from its start and empties it. The job's
// writes share this descriptor's offset, so its end is how much they
// wrote: a job that wrote nothing costs one call.
void copy_out(int fd, int target) {
    off_t size = ::lseek(fd, 0, SEEK_END);
    if (size <= 0) return;
    char buffer[65536];
    off_t at = 0;
    while (at < size) {
        ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        write_all(target, buffer, n);
        at += n;
    }
    if (::ftruncate(fd, 0) == 0) ::lseek(fd, 0, SEEK_SET);
}

bool move_onto(int fd, int target) {
    int result;
    do result = ::dup2(fd, target);
    while (result < 0 && errno == EINTR);
    return result >= 0;
}

}  // namespace

std::unique_ptr<OutputCapture> OutputCapture::create() {
    int output = unnamed_file();
    if (output < 0) return nullptr;
    if (same_file(1, 2)) return std::unique_ptr<OutputCapture>(new OutputCapture(output, output));
    int error = unnamed_file();
    if (error < 0) {
        ::close(output);
        return nullptr;
    }
    return std::unique_ptr<OutputCapture>(new OutputCapture(output, error));
}

OutputCapture::~OutputCapture() {
    ::close(output_fd_);
    if (error_fd_ != output_fd_) ::close(error_fd_);
}

void OutputCapture::replay(int output, int error) {
    copy_out(output_fd_, output);
    if (error_fd_ != output_fd_) copy_out(error_fd_, error);
}

void OutputCapture::clear() {
    for (int fd : {output_fd_, error_fd_})
        if (::ftruncate(fd, 0) == 0) ::lseek(fd, 0, SEEK_SET);
}

void CaptureConsole::write_output(std::string_view text) {
    write_all(capture_.output_fd(), text.data(), static_cast<ssize_t>(text.size()));
}

void CaptureConsole::write_error(std::string_view text) {
    write_all(capture_.error_fd(), text.data(), static_cast<ssize_t>(text.size()));
}

bool redirect_standard_handles(const OutputCapture& capture) {
    int null_input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    bool ok = null_input >= 0 && move_onto(null_input, 0);
    if (null_input > 0) ::close(null_input);
    ok = move_onto(capture.output_fd(), 1) && ok;
    ok = move_onto(capture.error_fd(), 2) && ok;
    return ok;
}

}  // namespace kivo
