#pragma once
// make's reports: "KIVO MAKE: ", the current file and line when there is
// one, the message, and " (warning)." or ".  Stop.". Also the trace
// writer of the update walk and the archive readers.
#include <string>

namespace kivo {

inline constexpr const char* MAKE_NAME = "KIVO MAKE";

void make_warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void make_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes the indentation (4 spaces per walk level), the text and a newline
// to standard output.
void trace_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The indentation in spaces, kept by the update walk.
int& trace_indent();

// Routes the shared components' reports and out-of-memory through make's
// routines.
void install_make_reporter();

}  // namespace kivo
