#pragma once
// What the gendep targets share: one set-up per process (no environment,
// files in memory). Each input builds a fresh GendepRun, then installs
// gendep's reporter behind a warning cap.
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
        made.files = new MemoryFiles;
        set_file_system(made.files);
        return made;
    }();
    return host;
}

// For each input, once its GendepRun is built: gendep's reporter behind
// the warning cap, and no files yet.
inline GendepHost& start_gendep_input() {
    GendepHost& host = gendep_host();
    gendep::install_gendep_reporter();
    if (!host.cap) host.cap = new WarningCap(reporter());
    set_reporter(host.cap);
    host.files->reset();
    return host;
}

}  // namespace kivo::fuzzing
