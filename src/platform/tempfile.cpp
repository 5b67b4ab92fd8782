#include "platform/tempfile.h"

#include "platform/fs.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace kivo {

std::optional<std::string> create_temp_file(std::string_view prefix, std::string_view suffix) {
    std::string name = host_separators(prefix);
    name += "XXXXXX";
    name += suffix;
    int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) return std::nullopt;
    ::close(fd);
    return name;
}

}  // namespace kivo
