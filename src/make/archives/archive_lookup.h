#pragma once
// Revision times from version-control archives, asked for whenever the
// time of an existing file is looked up.
#include <string_view>

#include "platform/dostime.h"

namespace kivo {

// The time of the revision a build uses when `name` is a declared PVCS
// archive (.PVCSLOGFILES); 0 when it is not declared or gives no time.
FileTime pvcs_revision_time(std::string_view name);

// The same for TLIB libraries declared by .TLIBLOGFILES.
FileTime tlib_version_time(std::string_view name);

}  // namespace kivo
