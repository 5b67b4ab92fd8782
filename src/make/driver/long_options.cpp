/*
 * Takes the long options out of the command line and keeps them in the current run's LinuxOptions.
 * make_main calls apply_linux_options before apply_options, so that the short-option scan no
 * longer meets these words. --help and --version end the process here; the two output options are
 * only recorded, and make_main hands them on later.
 */
#include "make/driver/long_options.h"

#include <cstdio>

#include "make/core/make_run.h"
#include "make/core/messages.h"
#include "make/driver/command_line.h"
#include "platform/console.h"
#include "platform/process.h"
#include "shared/long_options.h"

namespace kivo {
namespace {

// The flag marks options that may carry a value. Each name needs its own line in record, which
// ignores names it doesn't know.
constexpr LongOption MAKE_LONG_OPTIONS[] = {
    {"help", false},
    {"version", false},
    {"compile-commands", true},
    {"graph", true},
};

// Starts with two newlines because print_usage_text leaves its last line open.
void print_linux_help() {
    print_usage_text();
    static const char* const lines[] = {
        "\n\nLinux extensions:",
        " --help                     Show this text and exit.",
        " --version                  Show the version and exit.",
        " --compile-commands[=FILE]  Write the compilation database, run nothing",
        "                            (FILE defaults to compile_commands.json).",
        " --graph[=FILE]             Write the dependency graph in DOT, run nothing",
        "                            (FILE defaults to standard output).",
    };
    for (const char* line : lines) print_output("%s\n", line);
}

// A repeated option overwrites the earlier one; a bare --graph becomes "-", standard output.
void record(const LongOptionFound& found, LinuxOptions& options) {
    if (found.name == "help") options.help = true;
    if (found.name == "version") options.version = true;
    if (found.name == "compile-commands") options.compile_commands = found.value.value_or("compile_commands.json");
    if (found.name == "graph") options.graph = found.value.value_or("-");
}

}  // namespace

LinuxOptions& linux_options() { return *make_run().linux_options; }

void apply_linux_options(std::vector<std::string>& words, char switch_char) {
    LongOptionScan scan = take_long_options(words, MAKE_LONG_OPTIONS, MAKE_OPTION_STRING, switch_char);
    // print_usage ends the process, so nothing is recorded from a faulty command line.
    if (scan.fault) {
        make_warning("Unknown option `%s'", scan.fault->c_str());
        print_usage();
    }
    LinuxOptions& options = linux_options();
    for (const LongOptionFound& found : scan.found) record(found, options);
    // Help wins when --version is given as well.
    if (options.help) {
        print_linux_help();
        exit_process(0);
    }
    if (options.version) {
        print_banner();
        exit_process(0);
    }
}

}  // namespace kivo
