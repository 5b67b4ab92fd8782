/*
 * Turns a command line into a running program and hands back its status word. run_direct splits
 * off the program name and goes either through a response file or to spawn, which searches for the
 * program and passes batch files on to the interpreter. Both the program and the interpreter route
 * end in start, which picks between the memory miser, replacing make and an ordinary run that is
 * waited for; OS/2 programs branch off earlier, to os2_spawn. A failed start leaves its text in
 * the shared launch state. Temporary names also draw on that state, so setup_temp_dirs has to run
 * before them for MAKE_TMP to count.
 */
#include "make/exec/launch.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "make/core/builtin_state.h"
#include "make/core/flavour.h"
#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "make/core/messages.h"
#include "make/exec/miser.h"
#include "make/exec/os2.h"
#include "make/exec/response.h"
#include "platform/command_runner.h"
#include "platform/command_tail.h"
#include "platform/environment.h"
#include "platform/fs.h"
#include "platform/program_search.h"
#include "platform/spawn.h"
#include "shared/expand.h"
#include "shared/macros.h"
#include "shared/names.h"
#include "shared/words.h"

namespace kivo {

LaunchState& launch_state() { return *make_run().launch; }

namespace {

// The size must match the list: a larger one would leave empty entries at the end for
// is_shell_command to compare with. Order does not matter, since the scan is linear.
constexpr std::array<std::string_view, 27> internal_commands = {
    "break", "cd",     "chdir", "cls", "copy",  "ctty", "date",  "del",    "delete",
    "dir",   "erase",  "for",   "if",  "mkdir", "path", "pause", "prompt", "rem",
    "ren",   "rename", "rmdir", "set", "time",  "type", "ver",   "verify", "vol",
};

int not_started(const std::string& text) {
    launch_state().last_error = text;
    return STATUS_NOT_STARTED;
}

// Starts the request, in place of make when overlay_exec is on, else
// under the memory miser when it is on.
int start(SpawnRequest& request, bool miser) {
    // An interrupt already counted stops the launch and gives a plain failure status, not
    // STATUS_NOT_STARTED, so last_error is left alone.
    if (make_state().interrupt_count) return 1;
    if (miser && !OS2_BUILD && !overlay_exec()) return miser_start(request);
    if (overlay_exec()) {
        // Comes back only when the replacement failed, so the result is an error number and not a
        // program's status.
        int error = command_runner().replace_process(request);
        return not_started(std::strerror(error));
    }
    SpawnResult result = command_runner().run(request);
    if (!result.started) return not_started(result.error_text());
    return static_cast<int>(result.status.word());
}

std::string interpreter_path() {
    const BuiltinState& builtins = builtin_state();
    if (builtins.interpreter) return *builtins.interpreter;
    return command_interpreter();
}

// True when the interpreter is kcmd itself (by its file name, without
// extension, in any case), which takes a switch saying which flavour of
// interpreter it is to be.
bool is_kcmd(std::string_view path) {
    size_t slash = path.find_last_of("/\\");
    std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Cuts at the first dot of the file name: `C:\BIN\KCMD.EXE` gives `KCMD`, which matches.
    return equal_ignoring_case(base.substr(0, base.find('.')), "kcmd");
}

}  // namespace

bool overlay_exec() {
    if (OS2_BUILD) return false;  // no start in place of make there
    return launch_state().overlay_exec || make_state().options.overlay_exec;
}

bool has_batch_suffix(std::string_view word) {
    size_t dot = word.find('.');
    return dot != std::string_view::npos && equal_ignoring_case(word.substr(dot), ".bat");
}

bool is_shell_command(std::string_view word) {
    if (has_batch_suffix(word)) return true;
    for (std::string_view command : internal_commands)
        if (equal_ignoring_case(word, command)) return true;
    return false;
}

SpawnRequest interpreter_request(std::string_view line) {
    SpawnRequest request;
    request.program = file_system().host_name(interpreter_path());
    const std::string& command_switch = builtin_state().interpreter_switch;
    request.argv = {request.program};
    // kcmd is the OS/2 interpreter here, with its operators.
    if (OS2_BUILD && is_kcmd(request.program)) request.argv.push_back(command_switch.substr(0, 1) + "OS2");
    // The line goes over whole: the interpreter reads it as written.
    request.argv.push_back(command_switch);
    request.argv.emplace_back(line);
    return request;
}

int spawn_interpreter(std::string_view line, bool miser) {
    miser = miser || make_state().options.miser;
    SpawnRequest request = interpreter_request(line);
    return start(request, miser);
}

int spawn(std::string_view program, const std::vector<std::string>& arguments, bool miser) {
    if (OS2_BUILD) return os2_spawn(program, arguments);
    miser = miser || make_state().options.miser;
    ProgramSearch search = search_program(program, environment().get("PATH"));
    // A search that reports no error of its own is told as "no such file".
    if (search.found.kind == ProgramKind::none) return not_started(std::strerror(search.error ? search.error : ENOENT));
    std::string tail = join_command_tail(arguments);
    if (search.found.kind == ProgramKind::batch) {
        // The interpreter gets the name as it was written, not the path the search found.
        std::string line(program);
        if (!tail.empty()) line += " " + tail;
        return spawn_interpreter(line, miser);
    }
    SpawnRequest request;
    request.program = search.found.path;
    // The program sees the name it was called by as its first argument, while the path found is
    // what gets started.
    request.argv = argv_from_tail(std::string(program), tail);
    return start(request, miser);
}

int run_direct(std::string_view line, bool miser) {
    ResponseRequest response = response_kind(line);
    std::string_view rest = response.line;
    size_t end = 0;
    while (end < rest.size() && !is_white(rest[end])) ++end;
    std::string program(rest.substr(0, end));
    // Skips exactly one white-space character after the name; further ones stay in the arguments.
    // `cl  a.c` with two blanks gives `cl` and ` a.c`.
    size_t args = end < rest.size() ? end + 1 : end;
    std::string arguments(rest.substr(args));
    if (response.kind != 0) return run_with_response(response.kind, program, arguments, miser);
    // Needed besides the check in start, because spawn on OS/2 does not go through start.
    if (make_state().interrupt_count) return 1;
    std::vector<std::string> words;
    // The arguments travel as a single element, unsplit, so quoting and spacing are not
    // interpreted here.
    if (!arguments.empty()) words.push_back(arguments);
    return spawn(program, words, miser);
}

namespace {

// Indexed by the value of TempKind, which begins at 1; the empty first entry only fills slot 0. A
// new kind needs its suffix at the matching place.
const char* const temp_suffixes[] = {"", ".bat", ".rsp", ".err", ".pag"};

std::string temp_prefix(TempKind kind) {
    const LaunchState& state = launch_state();
    // Error and paging files get the absolute directory, so their names still hold after the
    // current directory changes.
    const std::string& dir =
        (kind == TempKind::error || kind == TempKind::paging) ? state.absolute_dir : state.working_prefix;
    return dir + "mk";
}

}  // namespace

TempFileResult temp_file(TempKind kind) {
    TempFileResult made = create_temp_file(temp_prefix(kind), temp_suffixes[static_cast<int>(kind)]);
    if (made.names_used_up()) make_fatal("Internal error %d", 3);
    return made;
}

// Built from the same prefix and suffix as temp_file, so a report names the place really tried: a
// batch file with an empty working prefix shows as `mkXXXXXX.bat`.
std::string temp_pattern(TempKind kind) { return temp_prefix(kind) + "XXXXXX" + temp_suffixes[static_cast<int>(kind)]; }

void setup_temp_dirs() {
    LaunchState& state = launch_state();
    std::string chosen;
    if (Macro* tmp = macro_lookup("MAKE_TMP", true); tmp && tmp->value) {
        std::string value = expand_text(*tmp->value);
        std::string_view rest = value;
        // The drive is skipped for the test only; the value is kept whole. `C:\TMP` and `/tmp` are
        // accepted, while `tmp` and `C:tmp` depend on a current directory and are ignored as if
        // MAKE_TMP were not set.
        if (rest.size() >= 2 && rest[1] == ':') rest = rest.substr(2);
        if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) chosen = value;
    }
    auto with_separator = [](std::string dir) {
        if (!dir.empty() && dir.back() != '\\' && dir.back() != ':' && dir.back() != '/') dir += '/';
        return dir;
    };
    if (!chosen.empty()) {
        state.absolute_dir = state.working_prefix = with_separator(chosen);
    } else {
        Macro* cwd = builtin_state().dynamic.cwd;
        state.absolute_dir = with_separator(cwd && cwd->value ? *cwd->value : std::string());
        // With no prefix, batch and response files are named relative to the current directory,
        // which keeps their names short on command lines.
        state.working_prefix.clear();
    }
}

}  // namespace kivo
