#pragma once
// The state of the shared components for one run of make or gendep. A
// program's run object (MakeRun, GendepRun) derives from it; building one
// makes it the current run, so every run, test, benchmark and fuzz input
// starts from the same fresh state, built the same way.
#include <string>
#include <unordered_set>

#include "shared/expand.h"
#include "shared/location.h"
#include "shared/macros.h"
#include "shared/regex.h"
#include "shared/settings.h"
#include "shared/words.h"

namespace kivo {

class ConditionHost;
class Reporter;

class SharedRun {
public:
    // Becomes the current run; the one it replaces comes back when it ends.
    SharedRun();
    virtual ~SharedRun();
    SharedRun(const SharedRun&) = delete;
    SharedRun& operator=(const SharedRun&) = delete;

    MacroTable macros;
    SharedSettings settings;
    SourceLocation location;
    std::unordered_set<std::string> kept_names;  // the texts keep_name gave out
    WordSplitterState words;
    ExpansionState expansion;
    RegexState regex;

    // What the program installed for this run (set_reporter,
    // set_expansion_host, set_condition_host); none: the defaults.
    Reporter* reporter = nullptr;
    ExpansionHost* expansion_host = nullptr;
    ConditionHost* condition_host = nullptr;

private:
    SharedRun* previous_;
};

// The current run; a program that uses a shared component without one
// stops with a message.
SharedRun& shared_run();
// The current run, or none: reporting works without a run.
SharedRun* current_shared_run();

}  // namespace kivo
