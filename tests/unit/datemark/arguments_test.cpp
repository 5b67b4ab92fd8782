/*
 * Checks how datemark reads its input: how response text is split into words, how one option word
 * changes the shared datemark_state(), and how a run ends early. An exit inside handle_word or
 * stamp_pattern reaches the tests as a thrown testing::ProcessExit, which they catch to read the
 * exit code. The fixture holds the run and the exit trap, and gtest builds a new fixture for each
 * TEST_F.
 */
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datemark/datemark.h"
#include "support/scratch_directory.h"
#include "support/test_host.h"

namespace kivo {
namespace {

using Words = std::vector<std::string>;

TEST(ResponseWordsTest, SplitsJoinsCutsAndDrops) {
    // The rest of an overlong word is dropped: 300 characters give one word of 259, and the other
    // 41 do not start a second word.
    const std::string long_word(300, 'x');
    struct Case {
        const char* name;
        std::string text;
        Words words;
    } cases[] = {
        {"blanks of every kind", "a.obj\tb.obj\r\nc.obj\v\fd.obj  ", {"a.obj", "b.obj", "c.obj", "d.obj"}},
        {"plus before a line end joins and ends the word", "-v one+\ntwo", {"-v", "one", "two"}},
        {"plus before CR LF too", "one+\r\ntwo", {"one", "two"}},
        {"plus elsewhere is part of the word", "c.o+bj +x ab+", {"c.o+bj", "+x", "ab+"}},
        {"one-character words are dropped", "x ab - @ y", {"ab"}},
        {"a lone plus before a line end leaves nothing", "+\n", {}},
        {"long words are cut at 259", long_word + " z9", {std::string(259, 'x'), "z9"}},
        {"empty text", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(response_words(c.text), c.words) << c.name;
}

class DatemarkOptionsTest : public ::testing::Test {
protected:
    DatemarkRun run;
    testing::ScopedExitTrap exit_trap;
};

// In "-fv" the f sets force and the v is ignored; "/vf" shows that a slash opens an option too. A
// second dash, as in "--x", turns options_allowed off.
TEST_F(DatemarkOptionsTest, OnlyTheSecondCharacterCounts) {
    handle_word("-fv");
    EXPECT_TRUE(datemark_state().force);
    EXPECT_FALSE(datemark_state().verbose);
    handle_word("/vf");
    EXPECT_TRUE(datemark_state().verbose);
    EXPECT_TRUE(datemark_state().options_allowed);
    handle_word("--x");
    EXPECT_FALSE(datemark_state().options_allowed);
}

TEST_F(DatemarkOptionsTest, AnUnknownLetterShowsTheUsageAndExitsOne) {
    ::testing::internal::CaptureStdout();
    try {
        handle_word("-q");
        ADD_FAILURE() << "no exit";
    } catch (const testing::ProcessExit& e) {
        EXPECT_EQ(e.code, 1);
    }
    std::fflush(stdout);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("KIVO DATEMARK 1.2\n", 0), 0u) << out;
}

TEST_F(DatemarkOptionsTest, AnInterruptEndsTheRunBeforeTheNextFileFound) {
    testing::ScratchDirectory scratch("interrupt");
    const std::string& dir = scratch.dir();
    ASSERT_TRUE(host_file_system().write_file(dir + "/a.obj", "not an object"));
    datemark_state().interrupted = 1;
    ::testing::internal::CaptureStdout();
    // Stays -1 if stamp_pattern returns normally, so the check for 1 also fails when there is no
    // exit.
    int code = -1;
    try {
        stamp_pattern(dir + "/*.obj");
    } catch (const testing::ProcessExit& e) {
        code = e.code;
    }
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(code, 1);
}

}  // namespace
}  // namespace kivo
