// The parts of MakeRun that need every folder's state types.
#include "make/core/make_run.h"

#include "make/archives/log_files.h"
#include "make/driver/long_options.h"
#include "make/driver/startup.h"
#include "make/exec/batch.h"
#include "make/exec/launch.h"
#include "make/exec/runner.h"
#include "make/linux/linux_outputs.h"
#include "make/reader/directives.h"
#include "make/reader/reader_state.h"
#include "make/reader/special_targets.h"
#include "make/reader/suffixes.h"
#include "make/update/dirsearch.h"
#include "make/update/filetime.h"
#include "make/update/omflib.h"
#include "make/update/parallel.h"
#include "make/update/walk.h"
#include "platform/handle_slots.h"

namespace kivo {

// Creates the state objects the folders work on. Accessors such as batch_state() and
// linux_options() dereference these pointers without a test, so a new member must be filled here
// too.
MakeRun::MakeRun()
    : reader(std::make_unique<ReaderState>()),
      directives(std::make_unique<DirectiveState>()),
      suffixes(std::make_unique<SuffixList>()),
      archive_declarations(std::make_unique<ArchiveDeclarations>()),
      pvcs_declarations(std::make_unique<LogFileList>()),
      tlib_declarations(std::make_unique<LogFileList>()),
      dir_search(std::make_unique<DirSearchState>()),
      libraries(std::make_unique<LibraryCache>()),
      walk(std::make_unique<WalkState>()),
      runner(std::make_unique<RunnerState>()),
      launch(std::make_unique<LaunchState>()),
      batch(std::make_unique<BatchState>()),
      redirection_slots(std::make_unique<HandleSlots>()),
      linux_options(std::make_unique<LinuxOptions>()),
      linux_outputs(std::make_unique<LinuxOutputsState>()),
      parallel(std::make_unique<ParallelState>()) {
    // The hooks let core code reach functions of the driver and update folders; finish_run does
    // the last work before the process ends.
    hooks.finish_run = finish_run;
    hooks.file_time = file_time;
    // Comes last, so that the run is complete, hooks included, once it is the current one.
    become_current();
}

// The body runs before the members are destroyed, so the run is no longer current when its state
// goes.
MakeRun::~MakeRun() { stop_being_current(); }

}  // namespace kivo
