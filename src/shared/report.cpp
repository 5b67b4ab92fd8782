/*
 * Formats printf-style warnings and fatal errors and passes the finished text to the reporter in
 * force. That reporter is looked up again for each report, so a newly installed one takes effect
 * with the next message. Until then a plain one writes to stderr and, on a fatal error, exits with
 * status 1.
 */
#include "shared/report.h"

#include "platform/console.h"
#include "shared/shared_run.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace kivo {
namespace {

class PlainReporter final : public Reporter {
public:
    void warning(const std::string& message) override {
        print_error("%s (warning).\n", message.c_str());
        console().flush_error();
    }
    [[noreturn]] void fatal(const std::string& message) override {
        print_error("%s.  Stop.\n", message.c_str());
        console().flush_error();
        std::exit(1);
    }
};

// The default reporter; programs and tests install their own into the run.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
PlainReporter plain_reporter;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

}  // namespace

Reporter& reporter() {
    SharedRun* run = current_shared_run();
    // Reads the run through a pointer that may be null, since shared_run() would abort here and
    // lose the message.
    return run && run->reporter ? *run->reporter : plain_reporter;
}
// Unlike reporter(), this needs a current run. The run does not delete the pointer.
void set_reporter(Reporter* r) { shared_run().reporter = r; }

std::string format_text(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = vformat_text(format, args);
    va_end(args);
    return text;
}

void report_warning(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = vformat_text(format, args);
    va_end(args);
    reporter().warning(text);
}

void report_fatal(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = vformat_text(format, args);
    va_end(args);
    reporter().fatal(text);
    std::abort();  // a reporter that returns is a programming error
}

}  // namespace kivo
