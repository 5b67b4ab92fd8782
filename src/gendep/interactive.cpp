/*
 * Asks for the target name and the installation directory on the console and stores the answers as
 * macros, showing the current value of each macro as the default.
 */
#include "gendep/interactive.h"

#include <cstdio>
#include <optional>
#include <string>

#include "gendep/gendep_state.h"
#include "gendep/logical_lines.h"
#include "platform/console.h"
#include "platform/std_handles.h"
#include "shared/macros.h"

namespace kivo::gendep {
namespace {

// Defines `name` from the answer at PREC_INTERNAL; an empty answer or the
// end of input leaves it as it was.
void ask(const char* prompt, const char* name, const char* fallback) {
    Macro* m = macro_lookup(name, true);
    // A macro that exists without a value shows an empty default; the fallback serves only when
    // there is no macro.
    std::string shown = m ? m->value.value_or("") : fallback;
    print_output(prompt, shown.c_str());
    // The prompt ends without a line feed, so it is flushed before the wait for input.
    console().flush_output();
    std::optional<std::string> line = read_standard_input_line();
    if (!line) return;
    if (!line->empty() && line->back() == '\r') line->pop_back();
    std::string_view answer = skip_white(*line);
    if (answer.empty()) return;
    macro_define(name, std::string(answer), MF_NONE, PREC_INTERNAL);
}

}  // namespace

void ask_interactive_questions() {
    bool library = gendep_options().library;
    const char* name = library ? "LIBRARY" : "PROGRAM";
    // The `%s` stays in the text here and is filled in by ask().
    std::string prompt = std::string("\nWhat do you want to call the ") + name + " [default `%s'] ? ";
    ask(prompt.c_str(), name, library ? "test.lib" : "test.exe");
    ask("\nWhich directory should it be installed in [default `%s'] ? ", "DEST", "");
    print_output("\n");
}

}  // namespace kivo::gendep
