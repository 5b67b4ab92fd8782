#pragma once
// Constructs of the neighbouring DOS makes that this dialect does not
// have: inline files (`<<`, `&&|`), path rules (`{dir}.c.obj:`) and
// `.autodepend`. Each is reported once, the first time it is met; the
// line is then taken as the dialect takes it.
#include <string_view>

namespace kivo {

enum ForeignConstruct : unsigned {
    FOREIGN_INLINE_FILE = 1u << 0,  // <<
    FOREIGN_INLINE_PIPE = 1u << 1,  // &&|
    FOREIGN_PATH_RULE = 1u << 2,    // {dir}.c.obj:
    FOREIGN_AUTODEPEND = 1u << 3,   // .autodepend
};

// A shell line as written in the makefile.
void note_foreign_shell_line(std::string_view text);
// The targets of a dependency line.
void note_foreign_targets(std::string_view targets);
// A line that is nothing else; true when it is a foreign construct.
bool note_foreign_line(std::string_view text);

}  // namespace kivo
