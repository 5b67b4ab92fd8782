#pragma once
// The present time, as POSIX seconds and in the packed file-time form.
#include <ctime>

#include "platform/dostime.h"

namespace kivo {

std::time_t now_seconds();
FileTime current_file_time();

}  // namespace kivo
