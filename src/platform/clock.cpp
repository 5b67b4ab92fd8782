#include "platform/clock.h"

namespace kivo {

std::time_t now_seconds() { return std::time(nullptr); }
FileTime current_file_time() { return pack_dos_time(now_seconds()); }

}  // namespace kivo
