#pragma once
// One run of gendep: the state of every subsystem, built fresh together.
// `main` builds one, and so does every test and fuzz input; building it
// makes it the current run, which the accessors (gendep_state(),
// scan_state(), ...) reach.
#include <cstdint>
#include <memory>

#include "gendep/cmode.h"
#include "gendep/extensions.h"
#include "gendep/file_items.h"
#include "gendep/gendep_state.h"
#include "gendep/scan.h"
#include "shared/shared_run.h"

namespace kivo::gendep {

class GendepRun : public SharedRun {
public:
    GendepRun();
    ~GendepRun() override;

    GendepState state;
    FileLists files;
    ScanState scan;
    ExtensionState extensions;
    CModeState cmode;
    std::uint32_t dependency_walks = 0;  // stamps of the walks over the include trees
    std::uint32_t reports = 0;           // warnings and fatal reports written
    // Kept back so that reporting an allocation failure has room to work.
    std::unique_ptr<char[]> memory_reserve = std::make_unique_for_overwrite<char[]>(16384);

private:
    GendepRun* previous_;
};

// The current run; stops with a message when there is none.
GendepRun& gendep_run();

}  // namespace kivo::gendep
