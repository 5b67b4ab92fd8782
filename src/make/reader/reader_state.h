#pragma once
// The reader's state between lines: the targets of the last dependency
// line, an open library group, the directive character and the tail of
// the command list being collected. Part of the current run.
#include <optional>
#include <string>
#include <vector>

namespace kivo {

struct Target;
struct ShellLine;

// Open makefiles at a time; stands in for the handles a self-including
// makefile would use up.
inline constexpr unsigned MAX_OPEN_MAKEFILES = 64;

struct ReaderState {
    char directive_char = '!';                 // .DIRECTIVE_CHAR; '\0' turns directives off
    std::vector<Target*> current_targets;      // targets of the last dependency line
    std::optional<std::string> library_group;  // library of an open lib(a b ...
    // Where the last shell line went, so that appending stays O(1).
    ShellLine* list_head = nullptr;
    ShellLine* list_tail = nullptr;
    unsigned open_makefiles = 0;
    unsigned foreign_seen = 0;  // ForeignConstruct bits already reported
};

ReaderState& reader_state();

}  // namespace kivo
