#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/directory_listings.h"
#include "support/scratch_directory.h"

namespace kivo {
namespace {

class DirectoryListingsTest : public ::testing::Test {
protected:
    testing::ScratchDirectory scratch_{"listing"};

    void SetUp() override { ::mkdir(path("d").c_str(), 0755); }

    std::string path(const std::string& name) const { return scratch_.path(name); }
    void file(const std::string& name) const { std::ofstream(path(name)) << "x"; }
    std::string match(const std::string& component) {
        const std::string* found = listings_.match(path("d"), component);
        return found ? *found : "(none)";
    }

    DirectoryListings listings_;
};

// The listing is read once; what commands do to the directory afterwards
// must show in the answers.
TEST_F(DirectoryListingsTest, FollowsEntriesCreatedRemovedAndRenamed) {
    file("d/Main.c");
    EXPECT_EQ(match("MAIN.C"), "Main.c");
    EXPECT_EQ(match("UTIL.C"), "(none)");
    file("d/Util.c");
    EXPECT_EQ(match("util.c"), "Util.c");
    ::unlink(path("d/Main.c").c_str());
    EXPECT_EQ(match("main.c"), "(none)");
    std::rename(path("d/Util.c").c_str(), path("d/UTIL.H").c_str());
    EXPECT_EQ(match("util.c"), "(none)");
    EXPECT_EQ(match("Util.h"), "UTIL.H");
    // One of two spellings removed: the other one answers.
    file("d/a.c");
    file("d/A.C");
    ::unlink(path("d/a.c").c_str());
    EXPECT_EQ(match("a.c"), "A.C");
}

TEST_F(DirectoryListingsTest, ADirectoryReplacedOrRemovedIsReadAgain) {
    file("d/old.c");
    EXPECT_EQ(match("OLD.C"), "old.c");
    std::rename(path("d").c_str(), path("gone").c_str());
    EXPECT_EQ(match("OLD.C"), "(none)");
    ::mkdir(path("d").c_str(), 0755);
    file("d/New.c");
    EXPECT_EQ(match("new.c"), "New.c");
    EXPECT_EQ(match("old.c"), "(none)");
    // Moving the parent away leaves the watched directory itself alone.
    std::rename(path("d").c_str(), path("gone2").c_str());
    std::rename(path("gone").c_str(), path("d").c_str());
    EXPECT_EQ(match("old.c"), "old.c");
}

}  // namespace
}  // namespace kivo
