/*
 * Settles which makefile will be written and where its template comes from, and leaves both in the
 * shared gendep state. The makefile name has to be fixed first, since the test for writing and the
 * use of the makefile as its own template depend on it. A template given by option, or the
 * makefile itself, is recorded by path alone; the default template has to be read to know whether
 * it can be used, so its text is stored too.
 */
#include "gendep/template_choice.h"

#include <optional>
#include <string>

#include "gendep/gendep_state.h"
#include "gendep/messages.h"
#include "gendep/search.h"
#include "gendep/streams.h"
#include "platform/environment.h"
#include "platform/fs.h"
#include "shared/expand.h"
#include "shared/macros.h"
#include "shared/paths.h"

namespace kivo::gendep {
namespace {

bool exists(const std::string& name) { return file_system().status(name).has_value(); }

bool openable_for_update(const std::string& name) {
    std::optional<FileStatus> status = file_system().status(name);
    if (!status || status->is_directory || status->read_only) return false;
    return file_system().open(name, OpenMode::read_write) != nullptr;
}

// The default template with its text, from the current directory or the
// first INIT directory that holds it.
void choose_default_template() {
    GendepState& state = gendep_state();
    const std::string name = state.options.library ? "makefile.lib" : "makefile.prg";
    std::string path = name;
    std::optional<std::string> text = read_text_file(name);
    if (!text) {
        if (Macro* init = macro_lookup("INIT", true); init && init->value) {
            for (const std::string& dir : split_environment_list(expand_text(*init->value))) {
                if (directory_holds(dir, name)) {
                    path = join_directory(dir, name);
                    text = read_text_file(path);
                    // The first directory that holds the name ends the search even when the file
                    // can't be read; the warning below then names that path.
                    break;
                }
            }
        }
    }
    const std::string& makefile = state.options.makefile_name;
    if (!text) {
        gendep_warning("can't read `%s'. Starting with empty `%s'", path.c_str(), makefile.c_str());
        return;
    }
    gendep_warning("creating `%s' from `%s'", makefile.c_str(), path.c_str());
    state.has_template = true;
    state.template_path = path;
    state.template_text = std::move(text);
}

}  // namespace

void choose_makefile_and_template() {
    GendepState& state = gendep_state();
    // A reference into the options, so a default name chosen here is what later readers of the
    // options see.
    std::string& makefile = state.options.makefile_name;
    if (makefile.empty()) {
        makefile = "makefile";
        // With neither file present the name stays `makefile`, which is then the one to create.
        if (!exists(makefile) && exists("makefile.mak")) makefile = "makefile.mak";
    }
    // `-` is never looked up on disk, so it skips the identity and writing tests and can't become
    // its own template.
    bool makefile_exists = makefile != "-" && exists(makefile);
    if (makefile_exists) state.makefile_identity = identity_of(makefile);
    if (makefile_exists && !openable_for_update(makefile))
        gendep_fatal("can't open `%s' for writing", makefile.c_str());
    if (!state.options.template_name.empty()) {
        state.has_template = true;
        state.template_path = state.options.template_name;
    } else if (makefile_exists) {
        state.has_template = true;
        state.template_path = makefile;
    } else {
        choose_default_template();
    }
}

}  // namespace kivo::gendep
