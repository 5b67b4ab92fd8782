#pragma once
// What the gendep targets share: one set-up per process (no environment,
// gendep's reporter behind a warning cap, files in memory) and gendep's
// state afresh for every input.
#include "gendep/extensions.h"
#include "gendep/file_items.h"
#include "gendep/gendep_state.h"
#include "gendep/messages.h"
#include "platform/environment.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "shared/expand.h"
#include "shared/location.h"
#include "shared/macros.h"
#include "shared/settings.h"
#include "support/fuzz_host.h"
#include "support/memory_files.h"

namespace kivo::fuzzing {

struct GendepHost {
    MemoryFiles* files = nullptr;
    WarningCap* cap = nullptr;
};

inline GendepHost& gendep_host() {
    static EmptyEnvironment environment;
    static GendepHost host = [] {
        GendepHost made;
        set_exit_hook(throw_exit);
        set_environment(&environment);
        gendep::install_gendep_reporter();
        made.cap = new WarningCap(reporter());
        set_reporter(made.cap);
        made.files = new MemoryFiles;
        set_file_system(made.files);
        return made;
    }();
    return host;
}

inline void reset_gendep_input() {
    gendep::gendep_state() = gendep::GendepState{};
    gendep::file_lists() = gendep::FileLists{};
    gendep::extension_state() = gendep::ExtensionState{};
    reset_macro_table();
    shared_settings() = SharedSettings{};
    current_location() = SourceLocation{};
    expansion_state() = ExpansionState{};
    gendep_host().files->reset();
}

}  // namespace kivo::fuzzing
