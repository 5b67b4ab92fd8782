/*
 * Keeps the process-wide choice of command runner and builds the single-command run from the
 * runner's own start() and wait(), so an installed replacement handles both steps.
 */
#include "platform/command_runner.h"

namespace kivo {
namespace {
// The command runner in force; tests install their own.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
CommandRunner* runner_in_force = nullptr;
}  // namespace

SpawnResult CommandRunner::run(const SpawnRequest& request) {
    SpawnResult result;
    StartedProgram program = start(request);
    // Without an id there is nothing to wait for; the error and file go back instead.
    if (!program.started()) {
        result.error = program.error;
        result.failed_file = program.failed_file;
        return result;
    }
    result.started = true;
    result.status = wait(program.id);
    return result;
}

CommandRunner& command_runner() { return runner_in_force ? *runner_in_force : host_command_runner(); }
void set_command_runner(CommandRunner* runner) { runner_in_force = runner; }

}  // namespace kivo
