// make's reader: line assembly, directives, definitions, dependency lines
// and expansion with modifiers. Nothing is made and nothing is run: the
// input is read as the makefile (from an in-memory file system, where it
// can include itself), then each macro it defined is expanded once.
#include <cstddef>
#include <cstdint>
#include <string>

#include "make/archives/pvcs.h"
#include "make/archives/tlib.h"
#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "make/core/messages.h"
#include "make/core/targets.h"
#include "make/driver/condition_host.h"
#include "make/driver/startup.h"
#include "make/reader/directives.h"
#include "make/reader/reader.h"
#include "make/reader/reader_state.h"
#include "make/reader/suffixes.h"
#include "make/update/dirsearch.h"
#include "make/update/expansion_host.h"
#include "make/update/omflib.h"
#include "shared/expand.h"
#include "shared/location.h"
#include "shared/macros.h"
#include "shared/regex.h"
#include "shared/settings.h"
#include "shared/words.h"
#include "support/fuzz_host.h"
#include "support/memory_files.h"

using namespace kivo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::EmptyEnvironment environment;
    static fuzzing::MemoryFiles* files = [] {
        set_exit_hook(fuzzing::throw_exit);
        set_environment(&environment);
        auto* fs = new fuzzing::MemoryFiles;
        set_file_system(fs);
        return fs;
    }();
    MakeRun run;
    // make's reporter behind a warning cap, and make's hosts, as make_main
    // installs them.
    install_make_reporter();
    static fuzzing::WarningCap cap(reporter());
    set_reporter(&cap);
    install_make_condition_host();
    install_make_expansion_host();
    // The expansion limit at a size the fuzzer reaches in milliseconds:
    // texts that double one another stop at it ("Out of memory") exactly
    // as they do at the real 256 MB, instead of timing out.
    shared_settings().max_expansion_size = fuzzing::FUZZ_EXPANSION_LIMIT;
    // .AFTER is never made here: a fatal report only ends the input.
    make_state().after_done = true;
    make_state().options.no_execute = true;
    std::string_view text = fuzzing::as_text(data, size);
    files->reset();
    files->add("makefile", std::string(text));
    files->add("inc.mak", "INC = included\n");
    cap.start_input();
    try {
        read_stream(text, "makefile");
        current_location() = SourceLocation{};
        // Expanding a macro's value may define nothing new, but take a
        // copy of the names: the table is not to be walked while it grows.
        std::vector<std::string> names;
        for (const Macro& m : macro_table().records)
            if (names.size() < 64) names.push_back(m.name);
        for (const std::string& name : names) (void)expand_text("$(" + name + ")");
    } catch (const fuzzing::Exited&) {
    }
    return 0;
}
