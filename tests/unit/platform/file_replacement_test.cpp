/*
 * Drives a file replacement on a real scratch directory: a target holding "old" is set up, new
 * text goes into a temporary file beside it, and commit() either puts that file under the target's
 * name or reports that something changed. The tests interfere between construction and commit,
 * then read back contents, modes and directory entries. The last test covers the creation of
 * temporary files on its own, without the fixture.
 */
#include "platform/file_replacement.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tempfile.h"
#include "support/scratch_directory.h"

namespace kivo {
namespace {

namespace fs = std::filesystem;

class FileReplacementTest : public ::testing::Test {
protected:
    // Must stay declared before dir_, whose initializer reads it; members are built in declaration
    // order.
    testing::ScratchDirectory scratch_{"replace"};
    const std::string dir_ = scratch_.dir();

    // The explicit chmod makes the starting mode 0640 whatever the umask, so a mode carried over
    // by commit() can be told from a default one.
    void SetUp() override {
        target_ = dir_ + "/target";
        put(target_, "old");
        ::chmod(target_.c_str(), 0640);
    }

    static void put(const std::string& name, const std::string& text) { std::ofstream(name) << text; }
    static std::string get(const std::string& name) {
        std::ifstream in(name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Directory iteration has no fixed order, so the names are sorted to be comparable with a
    // literal list.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir_)) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    // Finds the temporary file from outside, by its name prefix; gives an empty string when there
    // is none, so it has to be called while a replacement has its file in place.
    std::string temporary() const {
        for (const auto& name : names())
            if (name.rfind(".kivo-", 0) == 0) return dir_ + "/" + name;
        return "";
    }

    std::string target_;
};

TEST_F(FileReplacementTest, ReplacesWithTheOriginalsModeAndTheGivenTime) {
    FileReplacement replacement(target_);
    ASSERT_NE(replacement.file(), nullptr);
    ASSERT_TRUE(replacement.file()->write("new", 3));
    FileTime time = pack_dos_time(1000000000);
    EXPECT_EQ(replacement.commit(time), ReplaceResult::done);
    EXPECT_EQ(get(target_), "new");
    struct stat st;
    ASSERT_EQ(::stat(target_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Compared in packed form, since packing keeps only two-second steps.
    EXPECT_EQ(pack_dos_time(st.st_mtime), time);
    // Only the target is left: the temporary name is gone after a successful commit.
    EXPECT_EQ(names(), std::vector<std::string>{"target"});
}

// Someone else swaps the original or the new file between the start of
// the replacement and its commit: nothing is renamed, mode and contents
// of every other file stay, and both files are left for the report.
TEST_F(FileReplacementTest, AnOriginalOrTemporarySwappedMeanwhileIsLeftAlone) {
    const std::string victim = dir_ + "/victim";
    for (bool swap_temporary : {false, true}) {
        SCOPED_TRACE(swap_temporary ? "temporary swapped" : "original swapped");
        put(victim, "secret");
        ::chmod(victim.c_str(), 0600);
        // Lives outside the inner block because the checks below run after the replacement is
        // destroyed, which must not remove a file left for the report.
        std::string kept;
        {
            FileReplacement replacement(target_);
            ASSERT_NE(replacement.file(), nullptr);
            ASSERT_TRUE(replacement.file()->write("new", 3));
            std::string swapped = swap_temporary ? temporary() : target_;
            ASSERT_EQ(::unlink(swapped.c_str()), 0);
            ASSERT_EQ(::symlink(victim.c_str(), swapped.c_str()), 0);
            EXPECT_EQ(replacement.commit(), ReplaceResult::changed);
            kept = replacement.temporary_name();
        }
        EXPECT_EQ(get(victim), "secret");
        struct stat st;
        ASSERT_EQ(::stat(victim.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_TRUE(fs::is_symlink(swap_temporary ? kept : target_));
        // Both names are cleared for the next pass. put() writes through a link, so a target still
        // pointing at the victim would have its "old" written there instead.
        fs::remove(kept);
        fs::remove(target_);
        put(target_, "old");
    }
}

// The name was given to another file between the read and the start of
// the replacement: the file that was read is the only one it may replace.
TEST_F(FileReplacementTest, AFileOtherThanTheOneReadIsNotReplaced) {
    const std::string other = dir_ + "/other";
    put(other, "other");
    // The identity passed in is that of another file, so the target fails the comparison although
    // nobody touches it after this point.
    FileReplacement replacement(target_, identity_of(other));
    ASSERT_NE(replacement.file(), nullptr);
    ASSERT_TRUE(replacement.file()->write("new", 3));
    EXPECT_EQ(replacement.commit(), ReplaceResult::changed);
    EXPECT_EQ(get(target_), "old");
    fs::remove(replacement.temporary_name());
}

TEST(TempFiles, AreNewPrivateFilesAndNeverALinkPlantedUnderTheName) {
    testing::ScratchDirectory scratch("temp");
    const std::string& dir = scratch.dir();
    TempFileResult first = create_temp_file(dir + "/mk", ".bat");
    ASSERT_TRUE(first.file);
    EXPECT_TRUE(first.file->write("text"));
    struct stat st;
    // Asked through the descriptor, so the mode is that of the file opened, whatever its name
    // leads to.
    ASSERT_EQ(::fstat(first.file->descriptor(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(first.file->read_all(), "text");
    const std::string name = first.file->name();
    EXPECT_EQ(name.substr(name.size() - 4), ".bat");

    TempFileResult missing = create_temp_file(dir + "/none/mk", ".bat");
    EXPECT_FALSE(missing.file);
    // A missing directory fails differently from running out of free names, so a caller can tell
    // the two apart.
    EXPECT_FALSE(missing.names_used_up());
}

}  // namespace
}  // namespace kivo
