#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "platform/fs.h"
#include "support/scratch_directory.h"

namespace kivo {
namespace {

class PosixNamesTest : public ::testing::Test {
protected:
    testing::ScratchDirectory scratch_{"names"};

    void SetUp() override {
        ::mkdir(path("d").c_str(), 0755);
        ::mkdir(path("d/sub").c_str(), 0755);
        char here[PATH_MAX];
        ASSERT_NE(::getcwd(here, sizeof here), nullptr);
        start_ = here;
    }
    void TearDown() override { EXPECT_EQ(::chdir(start_.c_str()), 0); }

    std::string path(const std::string& name) const { return scratch_.path(name); }
    void file(const std::string& name) const { std::ofstream(path(name)) << "x"; }
    static std::string cwd() {
        char here[PATH_MAX];
        return ::getcwd(here, sizeof here) ? here : "(none)";
    }

    std::string start_;
    FileSystem& fs_ = host_file_system();
};

// A name missing as written is matched without regard to case, in its
// last component or in its directories; what has no match, or is there as
// written (a link to nothing), stays as written.
TEST_F(PosixNamesTest, MissingNamesAreMatchedWithoutCase) {
    file("d/Main.c");
    file("d/sub/Lib.h");
    file("d/plain.txt");
    file("d/twin");
    ASSERT_EQ(::symlink("nowhere", path("d/TWIN").c_str()), 0);
    struct Case {
        const char* asked;
        const char* host;
    } cases[] = {
        {"d/MAIN.C", "d/Main.c"},           {"D/MAIN.C", "d/Main.c"},       {"d/SUB/lib.H", "d/sub/Lib.h"},
        {"D/Sub/new.o", "d/sub/new.o"},     {"d/new.o", "d/new.o"},         {"d/TWIN", "d/TWIN"},
        {"d/plain.txt/x", "d/plain.txt/x"}, {"d/MISSING/x", "d/MISSING/x"},
    };
    for (const Case& c : cases) EXPECT_EQ(fs_.host_name(path(c.asked)), path(c.host)) << c.asked;
    EXPECT_TRUE(fs_.status(path("d/sub/LIB.H")));
    EXPECT_FALSE(fs_.status(path("d/TWIN"))) << "a link to nothing is not its twin of another case";
    EXPECT_FALSE(fs_.status(path("d/plain.txt/x")));
}

// Going back to the directory the process is in by its full name may skip
// the system call; a relative name never can, and after one the full name
// really moves the process again.
TEST_F(PosixNamesTest, ChangesOfDirectoryAlwaysArrive) {
    ASSERT_TRUE(fs_.change_directory(scratch_.dir()));
    std::string here = cwd();
    ASSERT_TRUE(fs_.change_directory("d"));
    EXPECT_EQ(cwd(), here + "/d");
    ASSERT_TRUE(fs_.change_directory(scratch_.dir()));
    EXPECT_EQ(cwd(), here);
    ASSERT_TRUE(fs_.change_directory(scratch_.dir()));
    EXPECT_EQ(cwd(), here);
    ASSERT_TRUE(fs_.change_directory("d"));
    ASSERT_TRUE(fs_.change_directory("sub"));
    EXPECT_FALSE(fs_.change_directory("sub"));
    EXPECT_EQ(cwd(), here + "/d/sub");
    ASSERT_TRUE(fs_.change_directory(fs_.current_directory().value()));
    EXPECT_EQ(cwd(), here + "/d/sub");
}

// Opened at once only when it is a regular file: a FIFO is closed again
// without waiting for a writer (the test would hang otherwise), and a
// directory or a missing name gives nothing.
TEST_F(PosixNamesTest, OnlyRegularFilesAreOpenedAtOnce) {
    std::ofstream(path("d/a.h")) << "int a;\n";
    ASSERT_EQ(::mkfifo(path("d/pipe.h").c_str(), 0600), 0);
    std::optional<OpenedFile> opened = fs_.open_if_regular(path("d/a.h"));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->status.size, 7u);
    EXPECT_FALSE(opened->status.is_directory);
    char text[16] = {};
    EXPECT_EQ(opened->file->read(text, sizeof text), 7);
    EXPECT_STREQ(text, "int a;\n");
    EXPECT_FALSE(fs_.open_if_regular(path("d/pipe.h")));
    EXPECT_FALSE(fs_.open_if_regular(path("d/sub")));
    EXPECT_FALSE(fs_.open_if_regular(path("d/A.H")));  // not there as written
}

}  // namespace
}  // namespace kivo
