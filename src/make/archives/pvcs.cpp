/*
 * Finds the time of a declared archive's chosen revision: the declaration supplies the option,
 * pvcs_request interprets it and pvcs_select scans the file. A successful lookup also sets the
 * version macro, so it is not a pure query. A path without a declaration returns 0 before any file
 * is opened.
 */
#include "make/archives/pvcs.h"

#include <string>

#include "make/archives/pvcs_archive.h"
#include "make/archives/version_macro.h"
#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "make/core/messages.h"

namespace kivo {

LogFileList& pvcs_declarations() { return *make_run().pvcs_declarations; }

void pvcs_declare(std::string_view text) {
    declare_log_files(pvcs_declarations(), text, LogFileForm::pvcs, ".PVCSLOGFILES");
}

FileTime pvcs_time(std::string_view path) {
    const LogFileEntry* entry = pvcs_declarations().find(path);
    if (!entry) return 0;
    std::string name(path);
    // This text serves messages and the macro; the request is built from the optional itself,
    // because pvcs_request tells an absent option from an empty one.
    std::string option = entry->rev_option.value_or("");
    if (make_state().options.debug_trace) trace_line("     pvcs %s '%s'", name.c_str(), option.c_str());
    std::optional<ArchiveFile> archive = ArchiveFile::open(path);
    if (!archive) {
        make_warning("Can't open %s", name.c_str());
        return 0;
    }
    if (std::optional<FileTime> time = pvcs_select(*archive, pvcs_request(entry->rev_option))) {
        set_version_macro(option);
        return *time;
    }
    make_warning("couldn't find rev '%s' in PVCS file %s", option.c_str(), name.c_str());
    return 0;
}

}  // namespace kivo
