#pragma once
// Internal macros, the built-in lines and the initialisation file.
#include <optional>
#include <string>
#include <string_view>

#include "make/core/builtin_state.h"

namespace kivo {

inline constexpr int BUILTIN_LINE_COUNT = 30;

// Creates the internal macros; argv0 gives MAKE.
void init_builtins(const char* argv0);
// Processes the built-in lines, then finds and reads the initialisation
// file: the given name (-b), or the searched one.
void read_init_file(const std::optional<std::string>& name);
// The character that may stand for `-` before options.
char get_switch_char();

// The 30 built-in makefile lines of this build.
const char* builtin_line(int number);  // 1..30

// A file's kind by its extension; the numbers are the ones make has always
// given them.
enum class FileKind { none = 0, other = 1, no_extension = 2, batch = 5, com = 6, executable = 7 };

[[nodiscard]] FileKind extension_kind(std::optional<std::string_view> extension);

struct PathMatch {
    FileKind kind = FileKind::none;  // of the file found; none: nothing
    std::string path;                // directory, separator and name
};
// Looks for a file along a `;`-separated list (an empty element is the
// current directory). In program mode, a name without extension finds a
// program (.com, .exe, .bat, or an executable file without extension).
PathMatch find_on_path(std::optional<std::string_view> list, std::string_view name, bool program_mode);

}  // namespace kivo
