#pragma once
// What the gendep targets share: one set-up per process (no environment,
// gendep's reporter behind a warning cap, files in memory). Each input
// builds a fresh GendepRun.
#include "gendep/messages.h"
#include "platform/environment.h"
#include "platform/fs.h"
#include "platform/process.h"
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

}  // namespace kivo::fuzzing
