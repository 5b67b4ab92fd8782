#pragma once
// A clock that stands still until the test moves it, installed for the
// lifetime of the object.
#include <ctime>

#include "platform/clock.h"

namespace kivo::testing {

class FakeClock final : public Clock {
public:
    // 2020-01-02 03:04:06 UTC: inside the packed file-time range.
    static constexpr std::time_t DEFAULT_START = 1577934246;

    explicit FakeClock(std::time_t start = DEFAULT_START) : seconds(start) { set_wall_clock(this); }
    ~FakeClock() override { set_wall_clock(nullptr); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    std::time_t now() override { return seconds; }
    void advance(std::time_t by) { seconds += by; }

    std::time_t seconds;
};

}  // namespace kivo::testing
