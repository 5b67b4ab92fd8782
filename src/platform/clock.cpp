#include "platform/clock.h"

namespace kivo {
namespace {

class SystemClock final : public Clock {
public:
    std::time_t now() override { return std::time(nullptr); }
};

// The clock in force and its default; tests install their own.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
SystemClock system_clock;
Clock* clock_in_force = &system_clock;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

}  // namespace

Clock& wall_clock() { return *clock_in_force; }
void set_wall_clock(Clock* clock) { clock_in_force = clock ? clock : &system_clock; }

std::time_t now_seconds() { return wall_clock().now(); }
FileTime current_file_time() { return pack_dos_time(now_seconds()); }

}  // namespace kivo
