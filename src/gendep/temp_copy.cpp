/*
 * Creates the temporary file, keeps it in the shared state and fills it with the template's text
 * in a single write. Without a template the text written is empty.
 */
#include "gendep/temp_copy.h"

#include <string>

#include "gendep/gendep_state.h"
#include "gendep/messages.h"
#include "gendep/streams.h"
#include "gendep/template_reader.h"
#include "platform/fs.h"
#include "platform/interrupt_exit.h"
#include "platform/tempfile.h"

namespace kivo::gendep {

void create_temp_copy() {
    GendepState& state = gendep_state();
    TempFileResult made = create_temp_file("mf", "");
    if (!made.file) stream_open_failure("mfXXXXXX", "w");
    // Registered before the template is read, so that an interrupt during that work removes the
    // file.
    set_file_removed_on_interrupt(made.file->name());
    state.temp_copy = std::move(made.file);
    const std::string& name = state.temp_copy->name();

    std::string copy;
    if (state.has_template) {
        // Text already in memory is moved out instead of read again; the reset below then keeps
        // the emptied string from passing for a template.
        std::string content = state.template_text ? std::move(*state.template_text) : read_stream(state.template_path);
        state.template_text.reset();
        ReadPass pass;
        read_file_text(state.template_path, content, &copy, pass);
        if (gendep_options().dependency_mode != DEP_NONE) {
            // A last line without a line feed must not swallow the marker.
            if (!copy.empty() && copy.back() != '\n') copy += '\n';
            copy += MARKER_LINE;
            copy += "\n\n";
        }
    }
    if (!state.temp_copy->write(copy)) {
        print_system_error(name);
        gendep_fatal("can't write `%s'", name.c_str());
    }
}

}  // namespace kivo::gendep
