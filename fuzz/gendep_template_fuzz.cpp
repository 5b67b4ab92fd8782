// gendep's template reader: the reduced makefile language (conditionals,
// includes, special targets, definitions) and the copy it keeps. The
// input is the template, on an in-memory file system where it can
// include itself; the copy is then expanded as the writer would.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gendep/extensions.h"
#include "gendep/file_items.h"
#include "gendep/gendep_run.h"
#include "gendep/gendep_state.h"
#include "gendep/messages.h"
#include "gendep/template_reader.h"
#include "shared/expand.h"
#include "shared/location.h"
#include "shared/macros.h"
#include "shared/regex.h"
#include "shared/settings.h"
#include "support/gendep_host.h"

using namespace kivo;
using namespace kivo::gendep;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    GendepRun run;
    fuzzing::GendepHost& host = fuzzing::start_gendep_input();
    // The expansion limit at a size the fuzzer reaches in milliseconds:
    // texts that double one another stop at it ("Out of memory") exactly
    // as they do at the real 256 MB, instead of timing out.
    shared_settings().max_expansion_size = fuzzing::FUZZ_EXPANSION_LIMIT;
    std::string_view text = fuzzing::as_text(data, size);
    host.files->add("template", std::string(text));
    host.files->add("inc.mak", "INC = included\n");
    host.cap->start_input();
    try {
        std::string copy;
        ReadPass pass;
        read_file_text("template", text, &copy, pass);
        current_location() = SourceLocation{};
        (void)expand_text(copy.substr(0, 4096));
    } catch (const fuzzing::Exited&) {
    }
    return 0;
}
