/*
 * Turns messages into reports on standard error and ends the process. Warnings and fatal errors,
 * from gendep itself or from the shared components through the installed reporter, meet in
 * write_report, which counts them in the run. A fatal one goes on to gendep_cleanup_exit, which
 * removes the temporary copy before the process ends. The banner and usage text go to standard
 * output instead and are not counted.
 */
#include "gendep/messages.h"

#include <cstdarg>
#include <cstdio>
#include <new>
#include <string>

#include "gendep/gendep_run.h"
#include "gendep/gendep_state.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/interrupt_exit.h"
#include "platform/process.h"
#include "shared/report.h"

namespace kivo::gendep {
namespace {

// Pending standard output is flushed first, so that the report follows the text printed before it
// when both streams share a terminal. build_header_list compares the count around an expansion to
// learn whether anything was reported.
void write_report(const std::string& message) {
    ++gendep_run().reports;
    console().flush_output();
    console().write_error(GENDEP_PREFIX);
    console().write_error(message.c_str());
    console().write_error(".\n");
    console().flush_error();
}

class GendepReporter final : public Reporter {
public:
    void warning(const std::string& message) override { write_report(message); }
    [[noreturn]] void fatal(const std::string& message) override {
        write_report(message);
        gendep_cleanup_exit(1);
    }
};

// Installed as the reporter in force; it holds no state.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
GendepReporter gendep_reporter;

// Entered from a failing operator new. The reserve is released first so that formatting the
// message has memory to use, and the handler is removed so that another failure throws
// std::bad_alloc instead of entering here again.
void out_of_memory() {
    gendep_run().memory_reserve.reset();
    std::set_new_handler(nullptr);
    gendep_fatal("out of memory");
}

}  // namespace

void gendep_warning(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = vformat_text(format, args);
    va_end(args);
    write_report(text);
}

void gendep_fatal(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = vformat_text(format, args);
    va_end(args);
    write_report(text);
    gendep_cleanup_exit(1);
}

void gendep_cleanup_exit(int status) {
    GendepState& state = gendep_state();
    if (state.temp_copy) {
        // Copied because the reset destroys the object the name is asked from, while the removal
        // below still needs it.
        std::string name = state.temp_copy->name();
        state.temp_copy.reset();
        set_file_removed_on_interrupt("");
        file_system().remove_file(name);
    }
    exit_process(status);
}

void install_gendep_reporter() {
    set_reporter(&gendep_reporter);
    std::set_new_handler(out_of_memory);
}

void print_system_error(std::string_view name) {
    // Fetched before any console call, since a flush could itself change the last error.
    std::string text = last_error_text();
    console().flush_output();
    // The precision bounds the name, because a string_view need not end in a null character.
    print_error("%.*s: %s\n", static_cast<int>(name.size()), name.data(), text.c_str());
    console().flush_error();
}

void print_banner() { print_output("%s\n%s\n\n", GENDEP_BANNER, GENDEP_COPYRIGHT); }

void print_usage_text() {
    static const char* const lines[] = {
        GENDEP_BANNER,
        GENDEP_COPYRIGHT,
        "\nUsage: gendep [ options ] [ macro definitions ] [ project files ]\n",
        "[ options ] are zero or more of:",
        " -b bf\tUse file 'bf' as initialization (built-ins) file.",
        " -c\tC-mode.  Interpret C directives.",
        " -d N\tDependency None.  No dependency generation.",
        " -d L\tDependency Local.  From include files in local directories.",
        " -d S\tDependency System.  From all include files (including system.)",
        " -e\tEnvironment variable macros override makefile macros.",
        " -f mf\tUse file 'mf' as makefile.",
        " -i\tInteractive.  Request name of default makefile target.",
        " -l\tLibrary.  If creating a makefile, use \"makefile.lib.\"",
        " -m\tMacro replace.  Command-line macros replace makefile macros.",
        " -q\tQuiet.  Do not print \"can't find ...\" messages.",
        " -s\tSlow.  Scan every file each time it is encountered (C-mode only.)",
        " -t tf\tUse file 'tf' as template.",
        " -v\tVerbose.  Show more information during dependency generation.",
        " -z\tZero.  Ignore GENDEP_FLAGS macro.",
        " -# m\tSet debug flag 'm'.  Multiple flags can be set (eg. -#1,2,8).",
        " -% m,n\tSet define (string) table size to 'm' Kentries ('n' Kbytes.)",
    };
    for (const char* line : lines) print_output("%s\n", line);
}

void print_usage_and_exit() {
    print_usage_text();
    gendep_cleanup_exit(1);
}

}  // namespace kivo::gendep
