#pragma once
// gendep's reports ("KIVO GENDEP: " on standard error), its exits, the
// banner and the usage text.
#include <string_view>

namespace kivo::gendep {

inline constexpr const char* GENDEP_PREFIX = "KIVO GENDEP: ";
inline constexpr const char* GENDEP_BANNER = "KIVO GENDEP Version 3.08 for MSDOS and OS/2.";
inline constexpr const char* GENDEP_COPYRIGHT = "Copyright (c) 2026 the KIVO developers.";

void gendep_warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Report, remove the temporary copy and exit with status 1.
[[noreturn]] void gendep_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Remove the temporary copy (if there is one) and exit.
[[noreturn]] void gendep_cleanup_exit(int status);

// Routes the shared components' reports through gendep_warning and
// gendep_fatal, and an allocation failure to "out of memory".
void install_gendep_reporter();

// "name: system error text" on standard error, for the last failed call.
void print_system_error(std::string_view name);

// Banner line, copyright line and an empty line, on standard output.
void print_banner();
// The usage text on standard output, then exit with status 1.
void print_usage_text();
[[noreturn]] void print_usage_and_exit();

}  // namespace kivo::gendep
