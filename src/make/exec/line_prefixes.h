#pragma once
// The prefixes a command line may begin with, once expanded: `-` ignores
// the status, `@` keeps the line from being shown, `=` has the target's
// time looked up again, `^` starts programs in place of make, `*` under
// the memory miser; `~` and blanks are passed over. Each `-` and `@`
// counts: two of each also keep a failure from being reported.
#include <string>
#include <string_view>

namespace kivo {

struct LinePrefixes {
    int ignore = 0;  // `-` marks
    int silent = 0;  // `@` marks
    bool reread = false;
    bool overlay_exec = false;
    bool miser = false;
    std::string command;  // the rest of the line, without leading blanks
};

LinePrefixes parse_line_prefixes(std::string_view expanded);

}  // namespace kivo
