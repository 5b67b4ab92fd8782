#include "platform/dostime.h"

#include <cstddef>
#include <ctime>

namespace kivo {

namespace {

FileTime pack_uncached(std::time_t t) {
    std::tm local{};
    if (!localtime_r(&t, &local)) return DOS_TIME_MIN;
    int year = local.tm_year + 1900;
    if (year < 1980) return DOS_TIME_MIN;
    if (year > 2107) return DOS_TIME_MAX;
    std::uint32_t date = static_cast<std::uint32_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;  // leap second
    std::uint32_t clock = static_cast<std::uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | seconds / 2);
    return date << 16 | clock;
}

// The last times packed on this thread. The local time takes a process-wide
// lock, which the threads that look up many files at once would contend
// for; files made together share their times. The zone the C library
// holds (changed by tzset) is part of the key.
struct PackedTimes {
    static constexpr std::size_t slots = 64;
    std::time_t times[slots];
    FileTime packed[slots];
    long zone[slots];
    bool used[slots] = {};
};

}  // namespace

FileTime pack_dos_time(std::time_t t) {
    thread_local PackedTimes memo;
    std::size_t slot = static_cast<std::size_t>(t) % PackedTimes::slots;
    long zone = ::timezone * 2 + ::daylight;
    if (memo.used[slot] && memo.times[slot] == t && memo.zone[slot] == zone) return memo.packed[slot];
    FileTime packed = pack_uncached(t);
    // The zone is read after the conversion, which sets it up on first use.
    zone = ::timezone * 2 + ::daylight;
    memo.used[slot] = true;
    memo.times[slot] = t;
    memo.packed[slot] = packed;
    memo.zone[slot] = zone;
    return packed;
}

std::time_t unpack_dos_time(FileTime t) {
    std::tm local{};
    std::uint32_t date = t >> 16, clock = t & 0xFFFF;
    local.tm_year = static_cast<int>((date >> 9) & 0x7F) + 80;
    local.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    local.tm_mday = static_cast<int>(date & 0x1F);
    local.tm_hour = static_cast<int>((clock >> 11) & 0x1F);
    local.tm_min = static_cast<int>((clock >> 5) & 0x3F);
    local.tm_sec = static_cast<int>(clock & 0x1F) * 2;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

}  // namespace kivo
