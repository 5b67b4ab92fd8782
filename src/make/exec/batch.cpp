#include "make/exec/batch.h"

#include <vector>

#include "make/core/builtin_state.h"
#include "make/core/make_state.h"
#include "make/core/messages.h"
#include "make/exec/launch.h"
#include "make/exec/response.h"
#include "platform/environment.h"
#include "platform/fs.h"
#include "shared/macros.h"
#include "shared/settings.h"
#include "shared/words.h"

namespace kivo {

BatchState& batch_state() {
    static BatchState state;
    return state;
}

namespace {

constexpr unsigned BATCH_AT_SIGN_VERSION = 330;

// The marker file's name, from the macro (a makefile may have set it).
std::string marker_name() {
    Macro* m = macro_lookup("MAKE_ERR", true);
    return m && m->value ? *m->value : std::string();
}

void prepare_environment() {
    BatchState& state = batch_state();
    if (state.environment_ready) return;
    state.batch_file = temp_name(TempKind::batch);
    if (make_state().switch_char == '-')
        for (char& c : state.batch_file)
            if (c == '\\') c = '/';
    macro_define("MAKE_ERR", temp_name(TempKind::error), 0, PREC_ENVIRONMENT);
    environment().set("MAKE_ERR", marker_name());
    // Room the batch file frees inside the interpreter for its commands.
    environment().set("MAKE_EEK", std::string(118, 'x'));
    state.environment_ready = true;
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
            responses.push_back(temp_name(TempKind::response));
            batch_state().pending_files.push_back(responses.back());
            if (write_response(response.kind, program, arguments, responses.back(), &text, miser) != 0) ok = false;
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
    prepare_environment();
    BatchState& state = batch_state();
    // .AFTER may run a batch while a fatal report stopped another.
    const std::size_t outer_pending = state.pending_files.size();
    std::string marker = marker_name();
    state.pending_files.push_back(state.batch_file);
    state.pending_files.push_back(marker);
    std::string text;
    std::vector<std::string> responses;
    bool written = batch_text(line, separator, text, responses, miser);
    if (!file_system().write_file(state.batch_file, text))
        make_fatal("Can't open batch file `%s'", state.batch_file.c_str());
    int result = 1;
    if (written) {
        if (!overlay_exec()) file_system().write_file(marker, "");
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
    file_system().remove_file(state.batch_file);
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
