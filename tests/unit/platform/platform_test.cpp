/*
 * Checks small conversions that need no files: packed DOS times, DOS-style wildcard matching,
 * splitting of path lists and the mapping of status words to exit statuses. Each test feeds
 * literal values to a function and compares the result; they share no fixture.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dostime.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/wildcard.h"

namespace kivo {
namespace {

TEST(DosTime, PacksLocalTimeAndClamps) {
    // Packing goes through local time, so the zone is fixed before the expected fields can be
    // written down.
    setenv("TZ", "UTC", 1);
    tzset();
    // 2020-01-02 03:04:06 UTC
    std::time_t t = 1577934246;
    FileTime packed = pack_dos_time(t);
    // The year counts from 1980, so 2020 is 40; in the low half the seconds are halved, so 6
    // becomes 3.
    EXPECT_EQ(packed >> 16, (40u << 9) | (1u << 5) | 2u);
    EXPECT_EQ(packed & 0xFFFF, (3u << 11) | (4u << 5) | 3u);
    EXPECT_EQ(unpack_dos_time(packed), t);
    EXPECT_EQ(pack_dos_time(t + 1), packed);  // two-second resolution
    EXPECT_EQ(pack_dos_time(0), DOS_TIME_MIN);
    EXPECT_NE(DOS_TIME_MIN, 0u);
    // Seven bits of year end at 2107, so a later time is held at the maximum instead of wrapping.
    EXPECT_EQ(pack_dos_time(static_cast<std::time_t>(5000000000LL)), DOS_TIME_MAX);  // 2128
}

TEST(DosTime, ComparesAsSigned) {
    // Read as signed, 0x80000000 is the most negative value and sorts before 0x10000000, although
    // it is the later date.
    FileTime late = 0x80000000u;  // year 2044 and on sets the top bit
    EXPECT_LT(compare_file_times(late, 0x10000000u), 0);
    EXPECT_GT(compare_file_times(0x10000001u, 0x10000000u), 0);
    EXPECT_EQ(compare_file_times(5, 5), 0);
}

// "*.*" also matches a name without a dot, "*" may match nothing, and "?" needs exactly one
// character, so "?ain.c" refuses "ain.c".
TEST(Wildcard, MatchesDosStyleWithoutCase) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.c", "main.c", true},    {"*.C", "main.c", true},       {"*.c", "main.cpp", false},
        {"*.*", "Makefile", true},  {"make*.*", "makefile", true}, {"?ain.c", "main.c", true},
        {"?ain.c", "ain.c", false}, {"*", "anything.x", true},     {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false}, {"*.obj", ".obj", true},
    };
    for (const auto& c : cases) EXPECT_EQ(dos_wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

// A colon after a single letter is part of a drive name, while "ab:c" splits. Empty entries, as
// between two semicolons, are dropped.
TEST(EnvironmentList, SplitsAtSemicolonAndColonButNotDriveColon) {
    EXPECT_EQ(split_environment_list("c:\\bin;d:\\tools"), (std::vector<std::string>{"c:\\bin", "d:\\tools"}));
    EXPECT_EQ(split_environment_list("/usr/bin:/bin;;x"), (std::vector<std::string>{"/usr/bin", "/bin", "x"}));
    EXPECT_EQ(split_environment_list("ab:c"), (std::vector<std::string>{"ab", "c"}));
}

// A nonzero low byte is passed on as it is: 0x405 gives 5. With a zero low byte the high byte
// still has to yield a failure, so 0x400 gives 1 and not 0.
TEST(StatusWord, MapsToExitStatus) {
    EXPECT_EQ(exit_status_from_word(0), 0);
    EXPECT_EQ(exit_status_from_word(3), 3);
    EXPECT_EQ(exit_status_from_word(0x100), 130);
    EXPECT_EQ(exit_status_from_word(0x400), 1);
    EXPECT_EQ(exit_status_from_word(0x405), 5);
}

}  // namespace
}  // namespace kivo
