#pragma once
// TLIB libraries declared by .TLIBLOGFILES: the date of the version a
// build uses stands in for the library file's own time.
#include <string_view>

#include "make/archives/log_files.h"
#include "platform/dostime.h"

namespace kivo {

// The declarations, part of the current run.
LogFileList& tlib_declarations();

// The prerequisite text of a .TLIBLOGFILES line.
void tlib_declare(std::string_view text);

// The time of the selected version when `path` is a declared library
// (setting `$&` to the version text); 0 when it is not declared or no
// version qualifies.
FileTime tlib_time(std::string_view path);

}  // namespace kivo
