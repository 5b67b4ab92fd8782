#pragma once
// Starting programs for the shell-line runner: the interpreter's own
// commands, the program search, direct and batch starts, start in place
// of make, and the names of temporary files.
#include <string>
#include <string_view>
#include <vector>

#include "platform/spawn.h"
#include "platform/tempfile.h"

namespace kivo {

// Statuses below 0: the program was not started.
inline constexpr int STATUS_NOT_STARTED = -1;

// Kinds of temporary file.
enum class TempKind { batch = 1, response = 2, error = 3, paging = 4 };

struct LaunchState {
    bool overlay_exec = false;   // -1 or ^: programs replace make
    std::string absolute_dir;    // for error and paging files
    std::string working_prefix;  // for batch and response files
    std::string paging_file;     // the paging file of the latest miser start
    std::string last_error;      // the system's text for a failed start
};

LaunchState& launch_state();

// Programs replace make (-1, or a `^` line earlier in the run).
bool overlay_exec();

// True when the word from its first `.` on is ".bat", in any case.
bool has_batch_suffix(std::string_view word);

// True for a `.bat` name or one of the interpreter's own commands.
bool is_shell_command(std::string_view word);

// Starts a program (a name with a directory part where it names, else the
// current directory and then PATH, as platform/program_search.h finds it;
// a `.bat` file through the command interpreter) with its arguments joined into a
// command tail, and waits for it. Returns the status word, or
// STATUS_NOT_STARTED with launch_state().last_error set.
int spawn(std::string_view program, const std::vector<std::string>& arguments, bool miser);

// Runs the command interpreter on one command line.
int spawn_interpreter(std::string_view line, bool miser);
// The program and arguments that run the interpreter on one line.
SpawnRequest interpreter_request(std::string_view line);

// A line started directly: program name, then its arguments.
int run_direct(std::string_view line, bool miser);

// A new temporary file of the kind, created exclusively in its directory
// and held open; every use gets a file of its own. When every name is
// taken this is fatal ("Internal error 3"); any other failure (a missing
// or read-only directory) is left to the caller, which reports it with
// temp_pattern(kind).
TempFileResult temp_file(TempKind kind);

// The name a temporary file of the kind would get, with the unique part
// still "XXXXXX", for reports about a file that could not be made.
std::string temp_pattern(TempKind kind);

// Fixes the temporary directories from MAKE_TMP after reading.
void setup_temp_dirs();

// Kept under the driver's name for it.
inline void evaluate_make_tmp() { setup_temp_dirs(); }

}  // namespace kivo
