#pragma once
// PVCS archives declared by .PVCSLOGFILES: the time of the revision a
// build uses stands in for the archive file's own time.
#include <string_view>

#include "make/archives/log_files.h"
#include "platform/dostime.h"

namespace kivo {

// The declarations, part of the current run.
LogFileList& pvcs_declarations();

// The prerequisite text of a .PVCSLOGFILES line.
void pvcs_declare(std::string_view text);

// The time of the selected revision when `path` is a declared archive
// (setting `$&` to the option used); 0 when it is not declared or no
// revision qualifies.
FileTime pvcs_time(std::string_view path);

}  // namespace kivo
