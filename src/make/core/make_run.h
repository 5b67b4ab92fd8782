#pragma once
// One run of make: the state of every subsystem, built fresh together.
// `main` builds one, and so does every test, benchmark and fuzz input;
// building it makes it the current run, which the subsystems' accessors
// (make_state(), target_table(), reader_state(), ...) reach.
//
// The folders above make/core own most of the state types, so the run
// holds those by pointer; its constructor and destructor are defined in
// make/driver, which sees every folder.
#include <memory>

#include "make/core/builtin_state.h"
#include "make/core/make_exit.h"
#include "make/core/make_state.h"
#include "make/core/targets.h"
#include "shared/shared_run.h"

namespace kivo {

struct ArchiveDeclarations;
struct BatchState;
struct DirSearchState;
struct DirectiveState;

struct LaunchState;
struct LinuxOptions;
struct LogFileList;
struct ParallelState;
struct ReaderState;
struct RunnerState;
struct SuffixList;
struct WalkState;
class CommandSink;
class HandleSlots;
class LibraryCache;
class LinuxOutputsState;
class WalkObserver;

class MakeRun : public SharedRun {
public:
    MakeRun();
    ~MakeRun() override;

    MakeState state;
    TargetTable targets;
    BuiltinState builtins;
    RunHooks hooks;
    int trace_indent = 0;  // spaces before a trace line
    // Kept back so that reporting "Out of memory" itself has room to work.
    std::unique_ptr<char[]> memory_reserve = std::make_unique_for_overwrite<char[]>(64 * 1024);

    std::unique_ptr<ReaderState> reader;
    std::unique_ptr<DirectiveState> directives;
    std::unique_ptr<SuffixList> suffixes;
    std::unique_ptr<ArchiveDeclarations> archive_declarations;
    std::unique_ptr<LogFileList> pvcs_declarations;
    std::unique_ptr<LogFileList> tlib_declarations;
    std::unique_ptr<DirSearchState> dir_search;
    std::unique_ptr<LibraryCache> libraries;
    std::unique_ptr<WalkState> walk;
    std::unique_ptr<RunnerState> runner;
    std::unique_ptr<LaunchState> launch;
    std::unique_ptr<BatchState> batch;
    std::unique_ptr<HandleSlots> redirection_slots;
    std::unique_ptr<LinuxOptions> linux_options;
    std::unique_ptr<LinuxOutputsState> linux_outputs;
    std::unique_ptr<ParallelState> parallel;
    // Where the command lines go instead of being run, and who watches the
    // walk (--compile-commands, --graph); none normally.
    CommandSink* command_sink = nullptr;
    WalkObserver* walk_observer = nullptr;

private:
    // Called by the constructor and the destructor: the current run
    // becomes this one, and the one it replaced again afterwards.
    void become_current();
    void stop_being_current();
    MakeRun* previous_ = nullptr;
};

// The current run; stops with a message when there is none.
MakeRun& make_run();

}  // namespace kivo
