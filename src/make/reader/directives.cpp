#include "make/reader/directives.h"

namespace kivo {

DirectiveState& directive_state() {
    static DirectiveState state;
    return state;
}

// No directive is known yet.
int directive(std::string_view, const ShellLine**) { return 0; }

}  // namespace kivo
