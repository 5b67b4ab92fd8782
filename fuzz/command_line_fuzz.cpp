// kcmd's command-line parser, in both flavours. Input: one command line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kcmd/command_line.h"
#include "support/fuzz_host.h"

using namespace kivo;

namespace {

// Every stage's source is part of the line, every redirection but 2>&1
// names a file; groups hold a list of at least one item.
void check(const CommandList& list, std::string_view line) {
    if (list.items.empty()) __builtin_trap();
    for (const ListItem& item : list.items) {
        if (item.pipeline.stages.empty()) __builtin_trap();
        for (const Stage& stage : item.pipeline.stages) {
            if (line.find(stage.source) == std::string_view::npos) __builtin_trap();
            for (const StageRedirection& r : stage.redirections)
                if (r.name.empty() != (r.kind == RedirectKind::error_to_output)) __builtin_trap();
            for (const CommandList& group : stage.group) check(group, line);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view line = fuzzing::as_text(data, size);
    for (Flavour flavour : {Flavour::dos, Flavour::os2})
        if (auto list = parse_command_line(line, flavour)) check(*list, line);
    return 0;
}
