#pragma once
// File times in the DOS packed form: date in the high half, time in the
// low half, two-second resolution, local time. 0 means "missing".
#include <cstdint>
#include <ctime>

namespace kivo {

using FileTime = std::uint32_t;

// Times are compared as signed 32-bit values.
inline int compare_file_times(FileTime a, FileTime b) {
    auto sa = static_cast<std::int32_t>(a), sb = static_cast<std::int32_t>(b);
    return sa < sb ? -1 : (sa > sb ? 1 : 0);
}

// Earliest and latest representable times (1980-01-01 00:00:00 and the
// last second of 2107).
inline constexpr FileTime DOS_TIME_MIN = (0u << 25 | 1u << 21 | 1u << 16);
inline constexpr FileTime DOS_TIME_MAX = (127u << 25 | 12u << 21 | 31u << 16 | 23u << 11 | 59u << 5 | 29u);

// Packs a POSIX time as local time, clamped to the representable range.
FileTime pack_dos_time(std::time_t t);
// The POSIX time of a packed value (local time); fields out of range are
// normalised by mktime.
std::time_t unpack_dos_time(FileTime t);

}  // namespace kivo
