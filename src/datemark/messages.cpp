/*
 * Tracks the current run and prints the program's texts on standard output. Runs form a stack:
 * building one saves the pointer to the run before it and destroying it puts that back, so they
 * must be destroyed in reverse order.
 */
#include <cstdio>
#include <cstdlib>

#include "datemark/datemark.h"
#include "platform/process.h"

namespace kivo {

namespace {

// Read by the interrupt handler too: set before any handler is installed.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
DatemarkRun* current_run = nullptr;

}  // namespace

DatemarkRun::DatemarkRun() : previous_(current_run) { current_run = this; }

DatemarkRun::~DatemarkRun() { current_run = previous_; }

DatemarkState& datemark_state() {
    // Without a run there is no state to return a reference to, so this ends the process.
    if (!current_run) {
        std::fputs("internal error: no datemark run in progress\n", stderr);
        std::abort();
    }
    return current_run->state;
}

void datemark_message(std::string_view text) {
    std::fputs(DATEMARK_PREFIX, stdout);
    // Written by length, since a string_view need not end in a null character.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

void datemark_usage_text() {
    // Each entry gets a newline when printed; those ending in their own leave a blank line after
    // them.
    static const char* const lines[] = {
        DATEMARK_BANNER,
        DATEMARK_COPYRIGHT "\n",
        "Usage:   datemark [ -fv ] [ @file ] object-file ...\n",
        "Result:  Inserts the time and date of an object-file into the file.\n",
        "Options: -f     Force the stamp regardless of write permission.",
        "         -v     Verbose mode.",
        "         @file  Reads file for additional command line arguments.\n",
    };
    for (const char* line : lines) std::printf("%s\n", line);
}

void datemark_usage() {
    datemark_usage_text();
    exit_process(1);
}

void datemark_banner() { std::printf("%s\n%s\n", DATEMARK_BANNER, DATEMARK_COPYRIGHT); }

}  // namespace kivo
