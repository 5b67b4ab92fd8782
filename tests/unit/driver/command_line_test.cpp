/*
 * Checks how command words and the MFLAGS text become options, macros and goals, and how
 * mflags_text turns the options back into text for a child make. apply() feeds words to
 * apply_options, read_mflags takes one string, and both write to the state of the current run.
 * Several tests call run.fresh() between cases, because options, goals and macros would otherwise
 * carry over. Warnings go to the recorder of the fixture's reporter.
 */
#include <gtest/gtest.h>

#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "make/core/targets.h"
#include "make/driver/command_line.h"
#include "platform/process.h"
#include "shared/location.h"
#include "shared/macros.h"
#include "shared/settings.h"
#include "support/fake_environment.h"
#include "support/fresh_run.h"
#include "support/test_host.h"

namespace kivo {
namespace {

class CommandLineTest : public ::testing::Test {
protected:
    static void apply(std::vector<std::string> words) {
        // apply_options expects a whole argument list, so a program name goes first, and the words
        // of the test start at index 1.
        words.insert(words.begin(), "kmake");
        apply_options(words);
    }
    static std::string value(const char* name) {
        Macro* m = macro_lookup(name, true);
        return m && m->value ? *m->value : "<none>";
    }
    testing::FreshRun<MakeRun> run;
    testing::FakeEnvironment env;
    testing::ScopedReporter reporter;
};

TEST_F(CommandLineTest, DefinitionsAndGoalsAfterTheOptions) {
    // Definitions are still recognised after a goal, and the first equals sign splits them: X gets
    // "a=b".
    apply({"-n", "CFLAGS=-O", "all", "-k", "X=a=b"});
    EXPECT_TRUE(make_state().options.no_execute);
    EXPECT_FALSE(make_state().options.keep_going);  // after the first goal: a goal
    EXPECT_EQ(make_state().goals, (std::vector<std::string>{"all", "-k"}));
    EXPECT_EQ(value("CFLAGS"), "-O");
    EXPECT_EQ(value("X"), "a=b");
    EXPECT_EQ(macro_find("CFLAGS")->precedence, PREC_COMMAND_LINE);
}

TEST_F(CommandLineTest, MakefileListKeepsTwentyAndMReplacesIt) {
    std::vector<std::string> words;
    // The 21st file is dropped, not the first: m20 stays last in the list.
    for (int i = 1; i <= 21; ++i) {
        words.push_back("-f");
        words.push_back("m" + std::to_string(i));
    }
    apply(words);
    ASSERT_EQ(make_state().options.makefile_list.size(), 20u);
    EXPECT_EQ(make_state().options.makefile_list.back(), "m20");

    run.fresh();
    // -M puts its file in place of the list so far, and a later -f adds to it. In the reverse
    // order below, y.mak is lost.
    apply({"-Mx.mak", "-f", "y.mak"});
    EXPECT_EQ(make_state().options.makefile_list, (std::vector<std::string>{"x.mak", "y.mak"}));
    EXPECT_TRUE(make_state().options.ms_compat);
    run.fresh();
    apply({"-f", "y.mak", "-M", "x.mak"});
    EXPECT_EQ(make_state().options.makefile_list, (std::vector<std::string>{"x.mak"}));
}

TEST_F(CommandLineTest, DebugListOrsAndZeroClears) {
    // The numbers are combined as bits: 5 | 8 = 13.
    apply({"-#5,8"});
    EXPECT_EQ(shared_settings().debug_flags, 13u);
    // Cleared by hand, since the next call would OR its bits into the old ones.
    shared_settings().debug_flags = 0;
    // Read from left to right: 5 is set, 0 clears it, and 2 is all that remains.
    apply({"-#", "5,0,2"});
    EXPECT_EQ(shared_settings().debug_flags, 2u);
    shared_settings().debug_flags = 0;
    apply({"-#x,4"});  // a piece without a number counts as 0
    EXPECT_EQ(shared_settings().debug_flags, 4u);
}

// The letters come out in a fixed order, whatever the order of the words: -d -k -s gives "-dks".
// Option -u comes back as a, and a debug number is written last after a #. The options -1, -b, -f
// and -M leave no trace in the text.
TEST_F(CommandLineTest, MflagsTextRebuildsTheFlags) {
    struct Case {
        std::vector<std::string> words;
        const char* expected;
    } cases[] = {
        {{}, ""},
        {{"-d", "-k", "-s"}, "-dks"},
        {{"-u"}, "-a"},
        {{"-#10"}, "-#10"},
        {{"-d", "-#9"}, "-d#9"},
        {{"-#13"}, "-#13"},
        {{"-eiknpqrstaDm"}, "-eiknpqrstaDm"},
        {{"-1", "-bx", "-fy", "-Mz"}, ""},
    };
    for (const auto& c : cases) {
        run.fresh();
        apply(c.words);
        // The first case has no words, so words[0] must not be read for it.
        EXPECT_EQ(mflags_text(), c.expected) << (c.words.empty() ? "" : c.words[0]);
    }
    run.fresh();
    // Set directly because apply_options does not set this flag, even when it meets a z.
    make_state().options.ignore_mflags = true;
    EXPECT_EQ(mflags_text(), "-z");
}

TEST_F(CommandLineTest, MflagsRoundTrip) {
    apply({"-d", "-k", "-#9"});
    std::string text = mflags_text();
    // The run is emptied so that the second text can come only from what read_mflags restored.
    run.fresh();
    read_mflags(text);
    EXPECT_EQ(mflags_text(), text);
    EXPECT_TRUE(make_state().options.keep_going);
}

TEST_F(CommandLineTest, MflagsValueAppliesOptionsDefinitionsAndGoals) {
    read_mflags("-k  NAME=v  goal");
    EXPECT_TRUE(make_state().options.keep_going);
    EXPECT_EQ(value("NAME"), "v");
    // Definitions from MFLAGS are marked "internal" as their origin. The double blanks in the text
    // produce no empty goals.
    EXPECT_STREQ(macro_find("NAME")->where, "internal");
    EXPECT_EQ(make_state().goals, (std::vector<std::string>{"goal"}));
}

TEST_F(CommandLineTest, SetMflagsIsInternal) {
    apply({"-k"});
    set_mflags();
    // The later makefile definition has no effect, because the value from set_mflags ranks above
    // it.
    macro_define("MFLAGS", "-n", MF_NONE, PREC_MAKEFILE);
    EXPECT_EQ(value("MFLAGS"), "-k");
}

TEST_F(CommandLineTest, ZOptionIsOnlyFoundByItsOwnScan) {
    std::vector<std::string> words{"kmake", "-nz", "all"};
    apply_options(words);
    EXPECT_FALSE(make_state().options.ignore_mflags);
    // The scan finds z inside a group of letters too, but stops at the first goal: in the next
    // check "-z" follows "all" and is itself a goal.
    EXPECT_TRUE(has_z_option(words));
    EXPECT_FALSE(has_z_option({"kmake", "all", "-z"}));
}

// The number may be attached or be the next word, but the next word is taken only if all of it is
// a number: "8" is used, while "4x" stays a goal. In "-j12k" the digits end at k, which is then
// read as an option of its own. Numbers above MAX_JOBS are lowered to it, and without a number the
// processor count is used.
TEST_F(CommandLineTest, JobsTakeAnOptionalNumber) {
    const unsigned cores = processor_count();
    struct Case {
        std::vector<std::string> words;
        unsigned jobs;
        bool keep_going;
        std::vector<std::string> goals;
    } cases[] = {
        {{"-j4", "all"}, 4, false, {"all"}},
        {{"-j", "8", "all"}, 8, false, {"all"}},
        {{"-j", "all"}, cores, false, {"all"}},
        {{"-j"}, cores, false, {}},
        {{"-kj3"}, 3, true, {}},
        {{"-j12k", "x"}, 12, true, {"x"}},
        {{"-jk", "5"}, cores, true, {"5"}},  // a number after other letters is a goal
        {{"-j", "99999"}, MAX_JOBS, false, {}},
        {{"-j", "4x"}, cores, false, {"4x"}},
    };
    for (const auto& c : cases) {
        run.fresh();
        make_state().first_pass = true;
        apply(c.words);
        const MakeOptions& o = make_state().options;
        EXPECT_EQ(o.jobs, c.jobs) << c.words[0];
        EXPECT_TRUE(o.jobs_on_command_line) << c.words[0];
        EXPECT_EQ(o.keep_going, c.keep_going) << c.words[0];
        EXPECT_EQ(make_state().goals, c.goals) << c.words[0];
    }
    run.fresh();
    apply({"-j0"});  // a warning, and the option has no effect
    // Zero is also the value of a run that was given no -j.
    EXPECT_EQ(make_state().options.jobs, 0u);
}

TEST_F(CommandLineTest, MflagsOfAParentMakeWithJobs) {
    // What GNU make -j3 exports: the pool words are skipped, -j is taken
    // without counting as given on the command line.
    read_mflags("-j3 --jobserver-auth=3,4 --jobserver-fds=3,4 -k");
    // Words starting with --jobserver must not be reported as unknown options, and the check on
    // goals below shows that they do not become goals either.
    EXPECT_TRUE(reporter.recorder.warnings.empty());
    EXPECT_EQ(make_state().options.jobs, 3u);
    EXPECT_FALSE(make_state().options.jobs_on_command_line);
    EXPECT_TRUE(make_state().options.keep_going);
    EXPECT_TRUE(make_state().goals.empty());
    EXPECT_EQ(mflags_text(), "-k");  // the rebuilt value stays as it was
}

TEST_F(CommandLineTest, GoalRequestedComparesNames) {
    apply({"ALL", "clean"});
    // "ALL" was given and "all" is asked for: upper and lower case do not matter.
    EXPECT_TRUE(goal_requested("all"));
    EXPECT_FALSE(goal_requested("install"));
}

}  // namespace
}  // namespace kivo
