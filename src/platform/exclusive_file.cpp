#include "platform/exclusive_file.h"

#include "platform/fs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace kivo {

bool create_exclusive_file(std::string_view name) {
    std::string host = host_separators(name);
    int fd;
    do fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    return ::close(fd) == 0;
}

}  // namespace kivo
