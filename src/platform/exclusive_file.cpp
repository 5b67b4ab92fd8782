/*
 * Creates a file only where nothing has the name yet and hands back its descriptor, or the errno
 * of the failed open.
 */
#include "platform/exclusive_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/fs.h"

namespace kivo {

TempFileResult create_exclusive_file(std::string_view name, unsigned mode) {
    std::string host = host_separators(name);
    TempFileResult result;
    int fd;
    // With O_CREAT, O_EXCL fails on any existing name, even a dangling link.
    do fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        result.error = errno;
    else
        result.file.emplace(std::move(host), fd);
    return result;
}

}  // namespace kivo
