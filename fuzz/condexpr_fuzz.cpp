// The conditional-expression evaluator, with make's condition host and a
// few macros and files for the functions and file tests to find.
#include <cstddef>
#include <cstdint>

#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "make/core/messages.h"
#include "make/core/targets.h"
#include "make/driver/condition_host.h"
#include "shared/condexpr.h"
#include "shared/location.h"
#include "shared/macros.h"
#include "shared/settings.h"
#include "support/fuzz_host.h"
#include "support/memory_files.h"

using namespace kivo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::EmptyEnvironment environment;
    // The initialiser runs once, on the first input, so the exit hook, environment and file system
    // stay installed for later ones. The file system is never deleted, which keeps the installed
    // pointer valid for the whole process.
    static fuzzing::MemoryFiles* files = [] {
        set_exit_hook(fuzzing::throw_exit);
        set_environment(&environment);
        auto* fs = new fuzzing::MemoryFiles;
        set_file_system(fs);
        fs->add("main.c", "int main;");
        fs->add("empty", "");
        fs->files["sub"].directory = true;
        return fs;
    }();
    (void)files;
    // Constructed anew for each input, hence the goals, macros and target are set up again every
    // time.
    MakeRun run;
    install_make_reporter();
    install_make_condition_host();
    make_state().after_done = true;
    make_state().goals = {"all"};
    macro_define("CC", "cl", MF_NONE, PREC_MAKEFILE);
    macro_define("EMPTY", "", MF_NONE, PREC_MAKEFILE);
    // A macro defined without a value, as distinct from EMPTY, whose value is an empty string.
    macro_define("NOVALUE", std::nullopt, MF_NONE, PREC_MAKEFILE);
    ensure_target("main.c");
    // An Exited thrown during evaluation ends this input only, and the process goes on to the
    // next.
    try {
        (void)evaluate_condition(fuzzing::as_text(data, size));
    } catch (const fuzzing::Exited&) {
    }
    return 0;
}
