#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "platform/fs.h"
#include "platform/held_statuses.h"
#include "support/scratch_directory.h"

namespace kivo {
namespace {

class HeldStatusesTest : public ::testing::Test {
protected:
    testing::ScratchDirectory scratch_{"held"};

    void TearDown() override { release_held_statuses(); }

    std::string path(const std::string& name) const { return scratch_.path(name); }
    void file(const std::string& name) const { std::ofstream(path(name)) << "x"; }
    // Sets the time behind the file system's back, as a command would.
    void age(const std::string& name, std::time_t seconds) const {
        struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ::utimensat(AT_FDCWD, path(name).c_str(), times, 0);
    }
    FileTime time_of(const std::string& name) const {
        auto status = file_system().status(path(name));
        return status ? status->time : 0;
    }
};

TEST_F(HeldStatusesTest, AnswersHoldUntilAChangeAndMissingNamesAreAskedAgain) {
    file("a");
    file("c");
    age("a", 1600000000);
    std::vector<std::string> names = {path("a"), path("b"), path("A.TXT")};
    ASSERT_TRUE(hold_statuses(
        names.size(), [&](std::size_t i) { return std::string_view(names[i]); }, 4));
    EXPECT_FALSE(hold_statuses(
        names.size(), [&](std::size_t i) { return std::string_view(names[i]); }, 4));
    std::optional<FileStatus> held = held_status(0);
    ASSERT_TRUE(held);
    FileTime before = held->time;
    EXPECT_EQ(before, time_of("a"));
    age("a", 1700000000);
    EXPECT_EQ(held_status(0)->time, before);  // held
    // Missing names hold no answer: they are asked again, and the
    // case-blind match still applies to them.
    EXPECT_FALSE(held_status(1));
    EXPECT_FALSE(held_status(2));
    EXPECT_FALSE(held_status(3));
    file("a.txt");
    EXPECT_NE(time_of("A.TXT"), 0u);
    // A change made through the file system forgets every answer.
    EXPECT_TRUE(file_system().set_time(path("c"), before));
    EXPECT_FALSE(held_status(0));
    EXPECT_NE(time_of("a"), before);
    EXPECT_EQ(&file_system(), &host_file_system());
}

}  // namespace
}  // namespace kivo
