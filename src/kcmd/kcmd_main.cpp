#include "kcmd/kcmd_main.h"

#include <string>
#include <vector>

#include "kcmd/interpreter.h"
#include "kcmd/invocation.h"
#include "kcmd/kcmd_state.h"
#include "kcmd/messages.h"

namespace kivo {

int kcmd_main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    auto line = command_from_arguments(args);
    if (!line) {
        say("Usage: kcmd /C command line");
        return 1;
    }
    run_command(*line, nullptr);
    return kcmd_state().error_level & 0xFF;
}

}  // namespace kivo
