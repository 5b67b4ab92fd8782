#pragma once
// Opening gendep's files by name, "-" standing for standard input (when
// reading) or standard output (when writing). A file that cannot be
// opened is reported ("File `%s' can't be opened with mode `%s'" and the
// system's text) and the run ends.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kivo {
class OpenFile;
}

namespace kivo::gendep {

// The whole text of a file, or of standard input for "-".
std::string read_stream(std::string_view name);

// The whole text of a file ("-": standard input); none when it cannot be
// read. A line longer than the line limit (MAX_LINE_SIZE in shared/settings.h)
// ends the run with "Line too long" at once, so that a file without line
// ends (a device such as /dev/zero) is never read into memory whole.
// `expected_size`, the size the file was seen with, spares the read that
// would only find its end; `opened`, the file already open under that
// name, spares opening it again.
std::optional<std::string> read_text_file(std::string_view name,
                                          std::optional<std::uint64_t> expected_size = std::nullopt,
                                          std::unique_ptr<OpenFile> opened = nullptr);

// The report for a logical line beyond the line limit; ends the run.
[[noreturn]] void line_too_long(std::string_view name, unsigned line);

[[noreturn]] void stream_open_failure(std::string_view name, const char* mode);
// The same with the system's text taken earlier.
[[noreturn]] void stream_open_failure(std::string_view name, const char* mode, const std::string& system_text);

// A number as the C library's atoi reads it, without overflow: leading
// blanks, an optional sign, digits; clamped to the range of long.
long parse_number(std::string_view text);

}  // namespace kivo::gendep
