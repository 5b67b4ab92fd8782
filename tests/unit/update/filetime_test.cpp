/*
 * Checks that DOS file times become seconds, ages become text and library member names are split,
 * then how targets are traced and files touched. Tracing and touching are judged by their captured
 * output, touching also by the records of an in-memory file system. The trace test changes the
 * same two targets and the shared indent step by step, so the order of its checks matters.
 */
#include <gtest/gtest.h>

#include "make/core/make_run.h"
#include "make/core/messages.h"
#include "make/core/targets.h"
#include "make/update/filetime.h"
#include "support/faulty_file_system.h"
#include "support/fresh_run.h"
#include "support/memory_file_system.h"

namespace kivo {
namespace {

using testing::dos_time;
using testing::MemoryFileSystem;

// For 1 March 1981 at 1:02:04 the days are 366 + 31 + 28 and the time of day is 3600 + 120 + 4 =
// 3724 seconds. The 2020 case is a Unix time less 315532800, the Unix time of 1 January 1980.
TEST(FileTime, SecondsSince1980) {
    struct Case {
        FileTime time;
        std::uint32_t seconds;
    } cases[] = {
        {dos_time(1980, 1, 1, 0, 0, 0), 0},
        {dos_time(1980, 1, 2, 0, 0, 2), 86402},
        {dos_time(1980, 3, 1, 0, 0, 0), (31 + 29) * 86400u},  // 1980 is a leap year
        {dos_time(1981, 3, 1, 1, 2, 4), (366 + 31 + 28) * 86400u + 3724},
        {dos_time(2020, 1, 2, 3, 4, 6), 1577934246u - 315532800u},
        {dos_time(1980, 13, 1, 0, 0, 0), 0},  // a month out of range adds nothing
    };
    for (const Case& c : cases) EXPECT_EQ(seconds_since_1980(c.time), c.seconds) << std::hex << c.time;
}

// Each text is eight characters wide. Below 86400 seconds it is a clock form without leading
// zeros; from there on only whole days count, so two days and 5 seconds give 2 days.
TEST(FileTime, AgeTexts) {
    struct Case {
        std::int64_t seconds;
        const char* text;
    } cases[] = {
        {2, "       2"},     {90, "    1:30"},    {600, "   10:00"},           {3661, " 1:01:01"},
        {86399, "23:59:59"}, {86400, "   1 day"}, {2 * 86400 + 5, "  2 days"}, {400 * 86400, "400 days"},
    };
    for (const Case& c : cases) EXPECT_EQ(age_text(c.seconds), c.text) << c.seconds;
}

TEST(FileTime, SplitsMemberNames) {
    auto parts = split_member("sub/lib.lib(x.obj)");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->library, "sub/lib.lib");
    EXPECT_EQ(parts->member, "x.obj");
    std::string long_name(200, 'a');
    // The first closing parenthesis after the opening one ends the member, and the text behind it
    // is dropped.
    parts = split_member(long_name + "(" + long_name + ")rest)");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->member, long_name);
    EXPECT_FALSE(split_member("plain.obj"));
    EXPECT_FALSE(split_member("open(only"));
    EXPECT_FALSE(split_member("close)before("));
}

class TraceTest : public ::testing::Test {
protected:
    testing::FreshRun<MakeRun> run;

    std::string trace(Target* t, Target* parent) {
        ::testing::internal::CaptureStdout();
        trace_target(t, parent);
        return ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(TraceTest, DetailTextsAndTheirColumn) {
    Target* parent = define_target("prog.exe", RuleColons::single);
    Target* child = ensure_target("main.obj");
    parent->time = dos_time(2020, 1, 2, 3, 4, 6);
    child->time = dos_time(2020, 1, 2, 3, 5, 36);
    // The detail starts after 36 characters: 8 of name and 28 spaces here, or an indent of 8, the
    // name and 20 spaces further down.
    EXPECT_EQ(trace(child, parent), "main.obj" + std::string(28, ' ') + "NEWER than prog.exe     by     1:30\n");
    child->time = dos_time(2019, 12, 31, 3, 4, 6);
    EXPECT_EQ(trace(child, parent), "main.obj" + std::string(28, ' ') + "older than prog.exe     by   2 days\n");
    child->time = parent->time;
    EXPECT_EQ(trace(child, parent), "main.obj" + std::string(28, ' ') + "same age as prog.exe\n");
    trace_indent() = 8;
    child->time = 0;
    EXPECT_EQ(trace(child, parent), "        main.obj" + std::string(20, ' ') + "nonexistent\n");
    // A time of 1 is enough to count as existing; with the parent's time at 0 no age is shown.
    child->time = 1;
    parent->time = 0;
    EXPECT_EQ(trace(child, parent), "        main.obj" + std::string(20, ' ') + "NEWER (nonexisting prog.exe)\n");
    // The chained mark wins over the times, which still stand as they did for the NEWER text
    // above.
    child->attr_on |= ATTR_CHAINED;
    EXPECT_EQ(trace(child, parent), "        main.obj" + std::string(20, ' ') + "chained\n");
    // Without a parent there is nothing to compare with, so only the padded name is printed.
    EXPECT_EQ(trace(parent, nullptr), "        prog.exe" + std::string(20, ' ') + "\n");
    // A name too long for the column keeps one space.
    Target* longer = ensure_target(std::string(40, 'x'));
    EXPECT_EQ(trace(longer, nullptr), "        " + std::string(40, 'x') + " \n");
}

class TouchTest : public ::testing::Test {
protected:
    testing::FreshRun<MakeRun> run;
    MemoryFileSystem fs;

    // Returns what touch wrote to stdout and to stderr, in that order. Both captures must end
    // here, as gtest allows only one of each at a time.
    std::pair<std::string, std::string> touch_output(const char* name, bool quiet, bool really) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        touch(name, quiet, really);
        std::string out = ::testing::internal::GetCapturedStdout();
        return {out, ::testing::internal::GetCapturedStderr()};
    }
};

TEST_F(TouchTest, KeepsContentsAndSetsTime) {
    FileTime old = dos_time(2020, 1, 2, 3, 4, 6);
    fs.add("a.obj", old, "object code");
    // Taken before the touch, so that it bounds the new time from below without a fixed clock.
    FileTime before = current_time();
    auto [out, err] = touch_output("a.obj", false, true);
    EXPECT_EQ(out, "touch(a.obj)\n");
    EXPECT_EQ(err, "");
    EXPECT_EQ(fs.files["a.obj"].contents, "object code");
    EXPECT_GE(compare_file_times(fs.files["a.obj"].time, before), 0);
}

TEST_F(TouchTest, CreatesMissingFileEmpty) {
    auto [out, err] = touch_output("new.obj", true, true);
    EXPECT_EQ(out, "");
    ASSERT_EQ(fs.files.count("new.obj"), 1u);
    EXPECT_EQ(fs.files["new.obj"].contents, "");
}

TEST_F(TouchTest, OnlyShowsWithoutReally) {
    FileTime old = dos_time(2020, 1, 2, 3, 4, 6);
    fs.add("a.obj", old, "x");
    // The echo appears although really is false, so it tells nothing about whether the file was
    // changed.
    auto [out, err] = touch_output("a.obj", false, false);
    EXPECT_EQ(out, "touch(a.obj)\n");
    EXPECT_EQ(fs.files["a.obj"].time, old);
    touch_output("missing.obj", false, false);
    EXPECT_EQ(fs.files.count("missing.obj"), 0u);
}

TEST_F(TouchTest, ReadOnlyFileCannotBeTouched) {
    FileTime old = dos_time(2020, 1, 2, 3, 4, 6);
    fs.add("ro.obj", old, "keep");
    fs.files["ro.obj"].read_only = true;
    // With quiet set the echo is dropped, but the warning still comes.
    auto [out, err] = touch_output("ro.obj", true, true);
    EXPECT_EQ(err, "KIVO MAKE: Can't touch `ro.obj' (warning).\n");
    EXPECT_EQ(fs.files["ro.obj"].contents, "keep");
    EXPECT_EQ(fs.files["ro.obj"].time, old);
}

TEST_F(TouchTest, AFailedWriteIsReportedAndLeavesNoFile) {
    // Wraps fs, so the fault hits touch while fs still shows what was left behind.
    testing::FaultyFileSystem faulty(fs);
    faulty.fail_write = 1;
    auto [out, err] = touch_output("new.obj", true, true);
    EXPECT_EQ(err, "KIVO MAKE: Can't touch `new.obj' (warning).\n");
    EXPECT_EQ(fs.files.count("new.obj"), 0u);
    EXPECT_EQ(faulty.writes, 1);
}

}  // namespace
}  // namespace kivo
