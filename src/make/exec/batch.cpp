#include "make/exec/batch.h"

#include <cerrno>
#include <vector>

#include "make/core/builtin_state.h"
#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "make/core/messages.h"
#include "make/exec/launch.h"
#include "make/exec/response.h"
#include "platform/environment.h"
#include "platform/exclusive_file.h"
#include "platform/fs.h"
#include "shared/macros.h"
#include "shared/settings.h"
#include "shared/words.h"

namespace kivo {

BatchState& batch_state() { return *make_run().batch; }

namespace {

constexpr unsigned BATCH_AT_SIGN_VERSION = 330;

// The marker file's name, from the macro (a makefile may have set it).
std::string marker_name() {
    Macro* m = macro_lookup("MAKE_ERR", true);
    return m && m->value ? *m->value : std::string();
}

// The marker's name for the run, unless a makefile or the command line
// has named it: the unique name of a file made exclusively and removed at
// once, so that nothing is left behind. Every batch run re-creates the
// marker exclusively under that name.
void define_marker_name() {
    if (Macro* m = macro_lookup("MAKE_ERR", true); m && m->value && m->precedence > PREC_ENVIRONMENT) return;
    TempFileResult made = temp_file(TempKind::error);
    if (!made.file) make_fatal("Can't create marker file `%s'", temp_pattern(TempKind::error).c_str());
    std::string name = made.file->name();
    made.file.reset();
    file_system().remove_file(name);
    macro_define("MAKE_ERR", name, MF_NONE, PREC_ENVIRONMENT);
}

void prepare_environment() {
    BatchState& state = batch_state();
    if (state.environment_ready) return;
    define_marker_name();
    environment().set("MAKE_ERR", marker_name());
    // Room the batch file frees inside the interpreter for its commands.
    environment().set("MAKE_EEK", std::string(118, 'x'));
    state.environment_ready = true;
}

// The batch file's name as the interpreter is given it.
std::string batch_name_for_interpreter(std::string name) {
    if (make_state().switch_char == '-')
        for (char& c : name)
            if (c == '\\') c = '/';
    return name;
}

// A new batch file for this run.
TempFile new_batch_file() {
    TempFileResult made = temp_file(TempKind::batch);
    if (!made.file)
        make_fatal("Can't open batch file `%s'", batch_name_for_interpreter(temp_pattern(TempKind::batch)).c_str());
    return std::move(*made.file);
}

// The marker, made anew for this run. A name someone else has taken is
// never written through: make stops.
void create_marker(const std::string& name) {
    TempFileResult made = create_exclusive_file(name);
    if (made.file) return;
    if (made.error == EEXIST) make_fatal("Marker file `%s' already exists: not used", name.c_str());
    make_fatal("Can't create marker file `%s'", name.c_str());
}

std::vector<std::string_view> split_commands(std::string_view line, char separator, std::string& storage) {
    // A separator after a backslash does not split; the backslash goes.
    storage.clear();
    std::vector<size_t> cuts;
    for (size_t i = 0; i < line.size(); ++i) {
        if (separator && line[i] == '\\' && i + 1 < line.size() && line[i + 1] == separator) {
            storage += separator;
            ++i;
        } else if (separator && line[i] == separator) {
            cuts.push_back(storage.size());
            storage += '\0';
        } else {
            storage += line[i];
        }
    }
    std::vector<std::string_view> commands;
    size_t start = 0;
    for (size_t cut : cuts) {
        commands.push_back(std::string_view(storage).substr(start, cut - start));
        start = cut + 1;
    }
    commands.push_back(std::string_view(storage).substr(start));
    return commands;
}

}  // namespace

bool batch_text(std::string_view line, char separator, std::string& text, std::vector<std::string>& responses,
                bool miser) {
    bool ok = true;
    text = make_state().dos_version >= static_cast<int>(BATCH_AT_SIGN_VERSION) ? "@" : "";
    text += "echo off\nset MAKE_EEK=\n";
    std::string storage;
    for (std::string_view command : split_commands(line, separator, storage)) {
        size_t i = 0;
        while (i < command.size() && is_white(command[i])) ++i;
        command = command.substr(i);
        bool checked = true;
        if (!command.empty() && command[0] == '-') {
            checked = false;
            command = command.substr(1);
        }
        ResponseRequest response = response_kind(command);
        std::string_view rest = response.line;
        size_t end = 0;
        while (end < rest.size() && !is_white(rest[end])) ++end;
        std::string_view program = rest.substr(0, end);
        std::string_view arguments = end < rest.size() ? rest.substr(end + 1) : std::string_view();
        if (response.kind != RESPONSE_NONE) {
            if (responses.size() >= MAX_RESPONSE_FILES)
                make_fatal("Max %d response files for `%.*s'\n", MAX_RESPONSE_FILES, static_cast<int>(line.size()),
                           line.data());
            std::string name;
            if (write_response(response.kind, program, arguments, name, &text, miser) != 0) ok = false;
            if (!name.empty()) {
                responses.push_back(name);
                batch_state().pending_files.push_back(name);
            }
        } else {
            // A batch file named without `call` would never come back to
            // the checks below, and every run would count as failed.
            if (has_batch_suffix(program)) text += "call ";
            text += std::string(program) + " " + std::string(arguments) + "\n";
        }
        if (checked) text += "if errorlevel 1 goto make_end\n";
    }
    if (overlay_exec())
        text += ":make_end\nerase " + batch_state().batch_file + "\n";
    else
        text += "erase %MAKE_ERR%\n:make_end\n";
    return ok;
}

int run_batch(std::string_view line, char separator, bool miser) {
    BatchState& state = batch_state();
    // .AFTER may run a batch while a fatal report stopped another.
    const std::size_t outer_pending = state.pending_files.size();
    TempFile batch = new_batch_file();
    state.batch_file = batch_name_for_interpreter(batch.name());
    state.pending_files.push_back(batch.name());
    prepare_environment();
    std::string marker = marker_name();
    std::string text;
    std::vector<std::string> responses;
    bool written = batch_text(line, separator, text, responses, miser);
    // Written through the descriptor that created it, then closed so that
    // the interpreter reads it whole.
    if (!batch.write(text) || !batch.close()) written = false;
    int result = 1;
    if (written) {
        if (!overlay_exec()) {
            create_marker(marker);
            state.pending_files.push_back(marker);
        }
        spawn(state.batch_file, {}, miser);
        result = file_system().status(marker) ? 1 : 0;
        file_system().remove_file(marker);
    }
    state.pending_files.resize(outer_pending);
    bool keep = shared_settings().debug_flags & DBG_BATCH;
    for (const std::string& name : responses)
        if (!keep) file_system().remove_file(name);
    if (keep) return result;
    if (Macro* cwd = builtin_state().dynamic.cwd; cwd && cwd->value) file_system().change_directory(*cwd->value);
    file_system().remove_file(batch.name());
    return result;
}

void remove_pending_batch_files() {
    BatchState& state = batch_state();
    if (!(shared_settings().debug_flags & DBG_BATCH))
        for (const std::string& name : state.pending_files)
            if (!name.empty()) file_system().remove_file(name);
    state.pending_files.clear();
}

}  // namespace kivo
