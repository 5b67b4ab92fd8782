#pragma once
// The outputs of --compile-commands and --graph: a walk that runs nothing
// and writes what it saw.
#include <memory>
#include <optional>
#include <string>

namespace kivo {

struct LinuxOutputs {
    std::optional<std::string> compile_commands;  // file
    std::optional<std::string> graph;             // file, "-" for standard output
};

// What the outputs keep while the run lasts (part of MakeRun).
class LinuxOutputsState {
public:
    LinuxOutputsState();
    ~LinuxOutputsState();
    struct Parts;
    std::unique_ptr<Parts> parts;
};

// Before the walk: commands are collected instead of run, the walk runs
// as under -n (and -a for the compilation database).
void begin_linux_outputs(const LinuxOutputs& outputs);
// After the walk: writes the files. A file that cannot be written is a
// fatal report.
void finish_linux_outputs();

}  // namespace kivo
