#pragma once
// The compilation database: every command line of the walk that compiles
// a C or C++ source, in the JSON form editors and language servers read.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "make/exec/command_sink.h"

namespace kivo {

// The programs taken for compilers when make.ini does not set
// MAKE_COMPILERS.
inline constexpr std::string_view DEFAULT_COMPILERS =
    "cc c++ gcc g++ clang clang++ cl qcl bcc bcc32 tcc wcl wcl386 wcc wcc386 wpp wpp386 icc ztc sc";

// Whether the program word of a command line names a compiler of the
// list: as written without directory and .exe/.com, also with a cross
// prefix (x86_64-linux-gnu-gcc) or a version (gcc-12), without case.
bool is_compiler(std::string_view program, std::string_view compilers);

// Whether a file name has a C or C++ extension.
bool is_c_source(std::string_view name);

struct CompileCommand {
    std::string directory;
    std::vector<std::string> arguments;
    std::string file;
    std::string output;
};

// The entry for a command line, or none when it compiles nothing.
// `implicit` and `target` are the values of $< and $@.
std::optional<CompileCommand> compile_command(std::string_view line, std::string_view implicit, std::string_view target,
                                              std::string_view directory, std::string_view compilers);

// The entries as a JSON array, one object per entry.
std::string compile_commands_json(const std::vector<CompileCommand>& entries);

// Collects the entries of the lines the runner hands over.
class CompileCommandsSink : public CommandSink {
public:
    void command(const Target& target, std::string_view line) override;
    const std::vector<CompileCommand>& entries() const { return entries_; }

private:
    std::vector<CompileCommand> entries_;
};

}  // namespace kivo
