/*
 * Turns warnings, fatal errors and memory exhaustion into one message form on the error stream.
 * The printf-style entry points and the installed reporter meet in warn_text and fatal_text, and
 * the fatal path ends in make_exit. That path reads the options of the current run, so a run must
 * exist before anything can fail.
 */
#include "make/core/messages.h"

#include <cstdarg>
#include <cstdio>
#include <new>

#include "make/core/make_exit.h"
#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "platform/console.h"
#include "shared/location.h"
#include "shared/report.h"

namespace kivo {

namespace {

void write_prefix() {
    print_error("%s: ", MAKE_NAME);
    const SourceLocation& here = current_location();
    if (here.where) print_error("%s (line %u): ", here.where, here.line);
}

void warn_text(const std::string& message) {
    write_prefix();
    console().write_error(message.c_str());
    console().write_error(" (warning).\n");
    console().flush_error();
}

[[noreturn]] void fatal_text(const std::string& message) {
    // Under -q nothing is printed: the exit code 2 alone reports the error.
    if (make_state().options.query_only) make_exit(2);
    write_prefix();
    console().write_error(message.c_str());
    console().write_error(".  Stop.\n");
    console().flush_error();
    make_exit(1);
}

class MakeReporter final : public Reporter {
public:
    void warning(const std::string& message) override { warn_text(message); }
    [[noreturn]] void fatal(const std::string& message) override { fatal_text(message); }
};

// Installed as the reporter in force; it holds no state.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
MakeReporter make_reporter;

void out_of_memory() {
    // The reserve is freed first so that the report can allocate; clearing the handler keeps a
    // further failure from entering here again.
    make_run().memory_reserve.reset();
    std::set_new_handler(nullptr);
    fatal_text("Out of memory");
}

}  // namespace

void make_warning(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = vformat_text(format, args);
    va_end(args);
    warn_text(text);
}

void make_fatal(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = vformat_text(format, args);
    va_end(args);
    fatal_text(text);
}

int& trace_indent() { return make_run().trace_indent; }

void trace_line(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = vformat_text(format, args);
    va_end(args);
    // The empty string padded to the indent width makes the leading spaces.
    print_output("%*s%s\n", trace_indent(), "", text.c_str());
}

void install_make_reporter() {
    set_reporter(&make_reporter);
    std::set_new_handler(out_of_memory);
}

}  // namespace kivo
