#include "kcmd/kcmd_main.h"

#include <string>
#include <vector>

#include "kcmd/internal_commands.h"
#include "kcmd/interpreter.h"
#include "kcmd/invocation.h"
#include "kcmd/kcmd_state.h"
#include "kcmd/messages.h"
#include "platform/std_handles.h"

namespace kivo {

int kcmd_main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // --help and --version as the only word, a Linux extension.
    if (args.size() == 1 && args[0] == "--help") {
        write_standard_output("Usage: kcmd /C command line\n");
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        write_standard_output(version_banner() + "\n");
        return 0;
    }
    auto line = command_from_arguments(args);
    if (!line) {
        say("Usage: kcmd /C command line");
        return 1;
    }
    run_command(*line, nullptr);
    return kcmd_state().error_level & 0xFF;
}

}  // namespace kivo
