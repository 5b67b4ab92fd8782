/*
 * Composes the one command string the interpreter gets, and cuts a redirection out of
 * response-file arguments.
 */
#include "make/exec/os2.h"

#include "make/exec/launch.h"
#include "platform/command_tail.h"

namespace kivo {

int os2_spawn(std::string_view program, const std::vector<std::string>& arguments) {
    std::string line(program);
    std::string tail = join_command_tail(arguments);
    if (!tail.empty()) line += " " + tail;
    return spawn_interpreter(line, false);
}

// `a.obj >> log` leaves `a.obj ` and returns `> log`; the caller's own `>` in front makes it `>>`
// again.
std::string os2_split_redirection(std::string& arguments) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != '>') continue;
        if (i > 0 && arguments[i - 1] == '\\') continue;
        std::string redirection = arguments.substr(i + 1);
        arguments.resize(i);
        return redirection;
    }
    return {};
}

}  // namespace kivo
