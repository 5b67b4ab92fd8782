#pragma once
// Finding a program to start, as the host stands in for DOS: `.com` and
// `.exe` files are started directly, `.bat` files through the command
// interpreter, and a regular file without extension that the user may
// execute is started directly too. A name with any other extension is not
// a program. Candidates are probed one by one; no directory is listed.
#include <optional>
#include <string>
#include <string_view>

namespace kivo {

// The numbers are the file kinds by extension that make uses.
enum class ProgramKind { none = 0, batch = 5, com = 6, executable = 7 };

struct FoundProgram {
    ProgramKind kind = ProgramKind::none;
    std::string path;  // the name to start, as a host name
};

struct ProgramSearch {
    FoundProgram found;  // kind none: not found, or the search was stopped
    int error = 0;       // with kind none: the errno that stopped it, or ENOENT
};

// True when `name` has a directory part: a `\`, a `/` or a drive letter.
bool has_directory_part(std::string_view name);

// Looks for one name in the place it names (relative names from the
// current directory): with an extension only that file (.bat, .com or
// .exe, in any case), without one name.com, name.exe, name.bat and then
// the name itself. A name as the user wrote it may match without regard
// to case; `exact` probes only the spelling given (for PATH directories,
// which are never listed).
ProgramSearch probe_program(std::string_view name, bool exact = false);

// The whole search: the name as given first; then, when it has no
// directory part, each directory of `path_list` (split as environment
// lists are). The walk goes on only while the answer is "not found",
// unless `stop_on_error` is false; a directory that begins with two
// separators never stops it, nor does one that may not be searched
// (permission denied), which is skipped.
ProgramSearch search_program(std::string_view name, const std::optional<std::string>& path_list,
                             bool stop_on_error = true);

// The interpreter for batch files: COMSPEC when set, else kcmd beside the
// running executable.
std::string command_interpreter();

}  // namespace kivo
