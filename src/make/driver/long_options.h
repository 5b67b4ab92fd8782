#pragma once
// make's long options, a Linux extension: --help, --version,
// --compile-commands[=FILE] and --graph[=FILE].
#include <optional>
#include <string>
#include <vector>

namespace kivo {

struct LinuxOptions {
    bool help = false;
    bool version = false;
    std::optional<std::string> compile_commands;  // output file
    std::optional<std::string> graph;             // output file, "-" for stdout
};

LinuxOptions& linux_options();

// Takes the long options out of the command line into linux_options();
// answers --help and --version (exit 0) and a faulty long option (the
// warning and the usage, exit 2).
void apply_linux_options(std::vector<std::string>& words, char switch_char);

}  // namespace kivo
