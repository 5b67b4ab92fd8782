// gendep's C-mode scanner: conditionals, #if expressions, definitions and
// includes. Input: the predefinitions (GENDEP_CDEFINES) on the first line,
// then the source, which may include itself and two fixed headers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gendep/cmode.h"
#include "gendep/extensions.h"
#include "gendep/file_items.h"
#include "gendep/gendep_run.h"
#include "gendep/gendep_state.h"
#include "gendep/messages.h"
#include "gendep/scan.h"
#include "shared/expand.h"
#include "shared/location.h"
#include "shared/macros.h"
#include "shared/settings.h"
#include "support/gendep_host.h"

using namespace kivo;
using namespace kivo::gendep;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    GendepRun run;
    fuzzing::GendepHost& host = fuzzing::start_gendep_input();
    gendep_options().c_mode = true;
    auto [predefinitions, source] = fuzzing::split_first_line(fuzzing::as_text(data, size));
    host.files->add("a.c", std::string(source));
    host.files->add("x.h", "#ifndef X_H\n#define X_H 1\n#include \"y.h\"\n#endif\n");
    host.files->add("y.h", "#if defined(X_H) && X_H > 0\n#include <stdio.h>\n#endif\n");
    host.cap->start_input();
    try {
        macro_define(C_PREDEFINITION_MACRO, std::string(predefinitions), MF_NONE, PREC_MAKEFILE);
        prepare_c_predefinitions();
        begin_c_source();
        (void)scan_c_file("a.c");
        end_c_source();
    } catch (const fuzzing::Exited&) {
    }
    return 0;
}
