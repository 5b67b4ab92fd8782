/*
 * Appends the newline first, so message and line end go out in one call.
 */
#include "kcmd/messages.h"

#include <string>

#include "platform/std_handles.h"

namespace kivo {

void say(std::string_view message) {
    std::string line(message);
    line += '\n';
    write_standard_error(line);
}

}  // namespace kivo
