#pragma once
// Internal macros, built-in lines and the initialisation file.
#include <optional>
#include <string>

namespace kivo {

// Creates the internal macros and processes the built-in lines.
void init_builtins(const char* argv0);
// Reads the initialisation file: the given name, or the searched one.
void read_init_file(const std::optional<std::string>& name);
// The character that may stand for `-` before options.
char get_switch_char();

}  // namespace kivo
