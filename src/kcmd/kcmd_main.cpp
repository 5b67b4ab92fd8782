/*
 * Answers --help and --version itself; otherwise reads the arguments and runs the line. A KcmdRun
 * must exist by then, since kcmd_state() aborts without one.
 */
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
    // With argc 0 the range is empty.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // --help and --version as the only word, a Linux extension.
    if (args.size() == 1 && args[0] == "--help") {
        write_standard_output(std::string(KCMD_USAGE) + "\n");
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        write_standard_output(version_banner() + "\n");
        return 0;
    }
    auto invocation = read_invocation(args);
    if (!invocation) {
        say(KCMD_USAGE);
        return 1;
    }
    // Set before the run, because run_command() parses with this flavour.
    kcmd_state().flavour = invocation->flavour;
    run_command(invocation->line, nullptr);
    // Keeps the low eight bits: 257 gives 1.
    return kcmd_state().error_level & 0xFF;
}

}  // namespace kivo
