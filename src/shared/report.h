#pragma once
// How the shared components warn and stop. Each program (make, gendep)
// installs its own Reporter, which adds the program's prefix and suffix
// and decides how a fatal report ends the run.
#include <cstdarg>
#include <string>

#include "platform/console.h"  // vformat_text

namespace kivo {

class Reporter {
public:
    virtual ~Reporter() = default;
    // Report and go on.
    virtual void warning(const std::string& message) = 0;
    // Report and end the run; must not return.
    [[noreturn]] virtual void fatal(const std::string& message) = 0;
};

// The reporter in force; a plain one writing to stderr until a program
// installs its own.
Reporter& reporter();
void set_reporter(Reporter* r);

std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

void report_warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void report_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kivo
