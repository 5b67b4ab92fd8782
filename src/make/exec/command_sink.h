#pragma once
// A receiver for the command lines the runner would start. While one is
// installed every line that would go to a program (or to the command
// interpreter, or be shown under -n) is handed to it instead, and nothing
// runs: the compilation database is collected this way.
#include <string_view>

namespace kivo {

struct Target;

class CommandSink {
public:
    virtual ~CommandSink() = default;
    // `line` is expanded, without its prefix characters.
    virtual void command(const Target& target, std::string_view line) = 0;
};

// None by default.
CommandSink*& command_sink();

}  // namespace kivo
