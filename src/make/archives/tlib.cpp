/*
 * Gives a declared library the time of one of its versions: the declared option, or `*` without
 * one, becomes a wanted version, the library is scanned for it, and the time found is returned.
 * Declarations live in the current run, so tlib_declare() has to come before the lookup.
 */
#include "make/archives/tlib.h"

#include <string>

#include "make/archives/tlib_library.h"
#include "make/archives/tlib_version_list.h"
#include "make/archives/version_macro.h"
#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "make/core/messages.h"

namespace kivo {

LogFileList& tlib_declarations() { return *make_run().tlib_declarations; }

void tlib_declare(std::string_view text) {
    declare_log_files(tlib_declarations(), text, LogFileForm::tlib, ".TLIBLOGFILES");
}

FileTime tlib_time(std::string_view path) {
    const LogFileEntry* entry = tlib_declarations().find(path);
    if (!entry) return 0;
    std::string name(path);
    std::string version = entry->rev_option.value_or("*");
    if (make_state().options.debug_trace) trace_line("     tlib %s '%s'", name.c_str(), version.c_str());
    std::optional<FileTime> time;
    if (std::optional<TlibVersion> wanted = tlib_wanted_version(version, path))
        time = tlib_select_version(path, *wanted);
    // `$&` is set only on success; a failed lookup warns and leaves its earlier value.
    if (time) {
        set_version_macro(version);
        return *time;
    }
    make_warning("couldn't find rev '%s' in TLIB file %s", version.c_str(), name.c_str());
    return 0;
}

}  // namespace kivo
