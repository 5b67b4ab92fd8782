/*
 * Runs a command with its error output sent to the same place as standard output, and returns the
 * command's exit status. The handles are joined in this process first; then a spawn request is
 * built from the words and run, so the join has to come before the run.
 */
#include "errmerge/errmerge.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/command_runner.h"
#include "platform/command_tail.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/program_search.h"
#include "platform/signals.h"

namespace kivo {
namespace {

constexpr const char* ERRMERGE_BANNER = "KIVO ERRMERGE 1.01  Copyright (c) 2026 the KIVO developers.\n";

void usage() {
    std::fputs("\n", stdout);
    std::fputs(ERRMERGE_BANNER, stdout);
    std::fputs(
        "\n"
        "Usage:  errmerge command [ arguments ] > file\n"
        "    or  errmerge command [ arguments ] >> file\n"
        "\n"
        "Result: Redirects standard error to standard out, then runs the command.\n",
        stdout);
}

// While the child runs, the interrupt is the child's business: errmerge
// stays to pass its status on. A caught signal is reset to the default
// action in the child.
void ignore_in_parent() {}

}  // namespace

// The list must not be empty, since words[0] is read at once; errmerge_main returns before this
// call when there are no words.
std::optional<SpawnRequest> errmerge_request(const std::vector<std::string>& words) {
    ProgramSearch search = search_program(words[0], environment().get("PATH"));
    if (search.found.kind == ProgramKind::none) return std::nullopt;
    std::vector<std::string> arguments(words.begin() + 1, words.end());
    SpawnRequest request;
    if (search.found.kind == ProgramKind::batch) {
        request.program = command_interpreter();
        // With '/' as the switch character, the batch file C:\T\A.BAT and the argument x, the tail
        // is "/c C:\T\A.BAT x".
        std::string tail = std::string(1, host_switch_char()) + "c " + search.found.path;
        if (!arguments.empty()) tail += " " + join_command_tail(arguments);
        request.argv = argv_from_tail(request.program, tail);
    } else {
        request.program = search.found.path;
        request.argv = argv_from_tail(words[0], join_command_tail(arguments));
    }
    return request;
}

int errmerge_main(const std::vector<std::string>& words) {
    // --help and --version as the first word, a Linux extension; a command
    // is never named so.
    if (!words.empty() && words[0] == "--help") return usage(), 0;
    if (!words.empty() && words[0] == "--version") return std::fputs(ERRMERGE_BANNER, stdout), 0;
    // A lone word that merely starts with "-h", such as "-help", also shows the usage; followed by
    // another word it is run as a command.
    if (words.empty() || (words.size() == 1 && words[0].compare(0, 2, "-h") == 0)) {
        usage();
        return 1;
    }
    // Text still buffered for either stream has to go out before handle 2 changes its target.
    std::fflush(stdout);
    std::fflush(stderr);
    if (!duplicate_handle(1, 2)) {
        // Saved at once, because the output calls below may change errno. The command is run even
        // when the join failed.
        int error = errno;
        std::fprintf(stderr, "errmerge: %s\n", std::strerror(error));
        std::fflush(stderr);
    }
    auto request = errmerge_request(words);
    if (!request) return ERRMERGE_NOT_STARTED;
    InterruptHandler previous = set_interrupt_handler(ignore_in_parent);
    SpawnResult result = command_runner().run(*request);
    if (previous)
        set_interrupt_handler(previous);
    else
        default_interrupts();
    if (!result.started) return ERRMERGE_NOT_STARTED;
    return result.status.exit_status();
}

}  // namespace kivo
