#pragma once
// The present time, as POSIX seconds and in the packed file-time form,
// behind an interface tests can replace.
#include <ctime>

#include "platform/dostime.h"

namespace kivo {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::time_t now() = 0;
};

Clock& wall_clock();
// nullptr restores the system's clock.
void set_wall_clock(Clock* clock);

std::time_t now_seconds();
FileTime current_file_time();

}  // namespace kivo
