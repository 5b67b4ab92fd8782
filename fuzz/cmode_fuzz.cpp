// gendep's C-mode scanner: conditionals, #if expressions, definitions and
// includes. Input: the predefinitions (GENDEP_CDEFINES) on the first line,
// then the source, which may include itself and two fixed headers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gendep/cmode.h"
#include "gendep/extensions.h"
#include "gendep/file_items.h"
#include "gendep/gendep_state.h"
#include "gendep/messages.h"
#include "gendep/scan.h"
#include "shared/expand.h"
#include "shared/location.h"
#include "shared/macros.h"
#include "shared/settings.h"
#include "support/fuzz_host.h"
#include "support/memory_files.h"

using namespace kivo;
using namespace kivo::gendep;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::EmptyEnvironment environment;
    static fuzzing::WarningCap* cap = nullptr;
    static fuzzing::MemoryFiles* files = [] {
        set_exit_hook(fuzzing::throw_exit);
        set_environment(&environment);
        install_gendep_reporter();
        cap = new fuzzing::WarningCap(reporter());
        set_reporter(cap);
        auto* fs = new fuzzing::MemoryFiles;
        set_file_system(fs);
        return fs;
    }();
    gendep_state() = GendepState{};
    file_lists() = FileLists{};
    extension_state() = ExtensionState{};
    scan_state() = ScanState{};
    cmode_state() = CModeState{};
    reset_macro_table();
    shared_settings() = SharedSettings{};
    current_location() = SourceLocation{};
    expansion_state() = ExpansionState{};
    gendep_options().c_mode = true;
    auto [predefinitions, source] = fuzzing::split_first_line(fuzzing::as_text(data, size));
    files->reset();
    files->add("a.c", std::string(source));
    files->add("x.h", "#ifndef X_H\n#define X_H 1\n#include \"y.h\"\n#endif\n");
    files->add("y.h", "#if defined(X_H) && X_H > 0\n#include <stdio.h>\n#endif\n");
    cap->start_input();
    try {
        macro_define(C_PREDEFINITION_MACRO, std::string(predefinitions), 0, PREC_MAKEFILE);
        prepare_c_predefinitions();
        begin_c_source();
        (void)scan_c_file("a.c");
        end_c_source();
    } catch (const fuzzing::Exited&) {
    }
    return 0;
}
