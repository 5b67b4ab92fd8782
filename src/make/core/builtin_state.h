#pragma once
// The internal macros the walk, the expansion and the runner reach
// directly, and the command interpreter found at start-up.
#include <optional>
#include <string>

namespace kivo {

struct Macro;

// The macro records the walk, the expansion and the runner reach without
// a lookup.
struct DynamicMacros {
    Macro* target = nullptr;    // @
    Macro* implicit = nullptr;  // <
    Macro* version = nullptr;   // &
    Macro* newer = nullptr;     // ?
    Macro* all = nullptr;       // ^
    Macro* member = nullptr;    // %
    Macro* status = nullptr;
    Macro* cwd = nullptr;
};

struct BuiltinState {
    DynamicMacros dynamic;
    std::optional<std::string> interpreter;  // COMSPEC, or none
    std::string interpreter_switch = "/C";   // "-C" with the switch character -
};

BuiltinState& builtin_state();

}  // namespace kivo
