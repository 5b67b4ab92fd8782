/*
 * Feeds expressions to evaluate_condition and checks either the 0 or 1 it returns or the exact
 * text of the fatal report it raises. The base fixture fills a memory file system and defines a
 * few macros, which the file tests and the macro functions then read. Tables of expressions drive
 * most tests, with failure() turning a raised report into a string to compare. A derived fixture
 * also installs the make host, so that goals and targets can answer as well. File system and host
 * are global pointers, set before a test and cleared after it.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "make/core/targets.h"
#include "make/driver/condition_host.h"
#include "platform/fs.h"
#include "shared/condexpr.h"
#include "shared/macros.h"
#include "shared/settings.h"
#include "support/fake_environment.h"
#include "support/fresh_run.h"
#include "support/memory_file_system.h"
#include "support/test_host.h"

namespace kivo {
namespace {

class ConditionTest : public ::testing::Test {
protected:
    // CC, EMPTY and NOVALUE cover a macro with text, one with an empty string and one with no
    // value at all; the function tests tell these apart.
    void SetUp() override {
        set_file_system(&fs);
        macro_define("CC", "cl", MF_NONE, PREC_MAKEFILE);
        macro_define("EMPTY", "", MF_NONE, PREC_MAKEFILE);
        macro_define("NOVALUE", std::nullopt, MF_NONE, PREC_MAKEFILE);
        fs.add_directory("sub", 1);
        // The content matters: 120 bytes make -z false here, while empty.h below has none and
        // makes it true.
        fs.add("main.c", 1, std::string(120, 'x'));
        fs.add("empty.h", 1);
        // add returns a reference to the new entry, so the flag can be set in place. It makes -w
        // fail while -r still succeeds.
        fs.add("locked.c", 1, std::string(50, 'x')).read_only = true;
        fs.add("my file", 1, "abc");
    }
    // The file system is a member of the fixture, so the global pointer has to be dropped before
    // the fixture is destroyed. The host is cleared here too because the derived fixture installs
    // one and relies on this TearDown.
    void TearDown() override {
        set_file_system(nullptr);
        set_condition_host(nullptr);
    }
    // The make host's tests need a run of make; the others ignore its parts.
    testing::FreshRun<MakeRun> run;
    // The fatal report, or "" when the text evaluated.
    std::string failure(const char* text) {
        try {
            // The result is dropped, so an empty string from failure() says only that the text
            // evaluated, not whether it was true.
            evaluate_condition(text);
        } catch (const testing::FatalReport& fatal) {
            return fatal.message;
        }
        return "";
    }

    testing::MemoryFileSystem fs;
    testing::FakeEnvironment env;
    testing::ScopedReporter reporter;
};

struct ValueCase {
    const char* text;
    int expected;
};

TEST_F(ConditionTest, WordsComparisonsAndLogic) {
    // Grouping to the right gives results that differ from C: 0 && 1 || 1 is read as 0 && (1 || 1)
    // and yields 0, where C yields 1. Likewise ! 0 && 0 is !(0 && 0), hence 1, and parentheses
    // around ! 0 bring it down to 0. Among the comparisons, 10 > 9a compares the numbers 10 and 9,
    // but a10 > a9 compares text, where 1 sorts before 9.
    const ValueCase cases[] = {
        // Plain words: empty or a leading number 0 is false.
        {"1", 1},
        {"0", 0},
        {"00", 0},
        {"0x", 0},
        {"abc", 1},
        {"''", 0},
        {"'0'", 0},
        {"  7  ", 1},
        // Strings without case by default; numbers when both begin with a digit.
        {"abc == ABC", 1},
        {"10 > 9", 1},
        {"10 > 9a", 1},
        {"a10 > a9", 0},
        {"007 == 7", 1},
        {"a != b", 1},
        {"2 <= 2", 1},
        {"3 >= 4", 0},
        {"b<a", 0},
        {"a<b", 1},
        {"abc < abcd", 1},
        {"_ > Z", 1},  // a-z fold onto A-Z, so `_` sorts after the letters
        {"'a b' == 'a b'", 1},
        {"'a b' == ab", 0},
        {"'x'y == xy", 1},
        {"'a==b' == a'=='b", 1},
        // Beyond 16 bits: exact values, no wrap-around.
        {"40000 > 32767", 1},
        {"65536", 1},
        {"65536 == 0", 0},
        {"000000000000000000000", 0},
        {"99999999999999999999 > 99999999999999999998", 1},
        {"100000000000000000000 > 99999999999999999999", 1},
        // && and || alike, grouping to the right; ! covers the rest.
        {"1 || 0 && 0", 1},
        {"0 && 1 || 1", 0},
        {"! 0 && 0", 1},
        {"(! 0) && 0", 0},
        {"!(0) || 1", 0},
        {"1 && ! 0 || 0", 1},
        {"!!1", 1},
        {"! ! 0", 0},
        {"((1))", 1},
        {"(0 || (1 && 1)) && 1", 1},
        {"!(1) && (0) || !0", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(evaluate_condition(c.text), c.expected) << c.text;
}

TEST_F(ConditionTest, StringsCompareExactlyAfterNoIg) {
    // With folding off, the character codes decide: a is 97 and B is 66, so a > B holds. Folded to
    // A it would sort before B.
    shared_settings().ignore_case = false;
    EXPECT_EQ(evaluate_condition("abc == ABC"), 0);
    EXPECT_EQ(evaluate_condition("abc == abc"), 1);
    EXPECT_EQ(evaluate_condition("a > B"), 1);
}

TEST_F(ConditionTest, Functions) {
    // This variable is never defined as a macro, so defined(FROM_ENV) can succeed only through the
    // environment.
    env.variables["FROM_ENV"] = "x";
    // defined asks whether the name exists and null whether it has any text, so both are true for
    // NOVALUE. A bare length(CC) is the number 2, which counts as true and comes back as 1.
    const ValueCase cases[] = {
        {"defined(CC)", 1},
        {"defined(cc)", 1},
        {"defined(NOPE)", 0},
        {"defined(NOVALUE)", 1},
        {"defined(FROM_ENV)", 1},
        {"null(NOPE)", 1},
        {"null(EMPTY)", 1},
        {"null(NOVALUE)", 1},
        {"null(CC)", 0},
        {"length(CC) == 2", 1},
        {"length(CC) > 5", 0},
        {"length(CC)", 1},
        {"length(EMPTY) == 0", 1},
        {"length(NOPE) == 0", 1},
        {"length(EMPTY)", 0},
        {"defined(CC)&&null(EMPTY)", 1},
        {"!defined(NOPE) && length(CC)>=2", 1},
        {"defined('CC')", 0},  // the argument is the token as written
        {"make(all)", 0},      // no goals without a program that has them
    };
    for (const auto& c : cases) EXPECT_EQ(evaluate_condition(c.text), c.expected) << c.text;
}

TEST_F(ConditionTest, FileTests) {
    // A directory passes -z although it is no empty file, but a missing name does not. The letter
    // may touch its operand, as in -dsub, and a quoted operand may contain a space.
    const ValueCase cases[] = {
        {"-d .", 1},      {"-d sub", 1},      {"-d main.c", 0},    {"-d nothing", 0},  {"-e main.c", 1},
        {"-e sub", 1},    {"-e nothing", 0},  {"-r main.c", 1},    {"-r locked.c", 1}, {"-r nothing", 0},
        {"-w main.c", 1}, {"-w locked.c", 0}, {"-w nothing", 0},   {"-z empty.h", 1},  {"-z main.c", 0},
        {"-z sub", 1},    {"-z nothing", 0},  {"-e 'my file'", 1}, {"-dsub", 1},       {"! -e nothing && -w main.c", 1},
        {"-x == -x", 1},  // only d, e, r, w, z make a file test
    };
    for (const auto& c : cases) EXPECT_EQ(evaluate_condition(c.text), c.expected) << c.text;
}

// The report is compared as a whole, so a change of wording in the evaluator has to be made here
// as well.
struct ErrorCase {
    const char* text;
    const char* report;
};

TEST_F(ConditionTest, ErrorsShowTheTextFromTheFailingToken) {
    // An operator or parenthesis is quoted with the text that follows it, as in "= b", but a plain
    // word stands alone: x y z reports only y. Function names need their parenthesis attached and
    // are matched in lower case; otherwise they are ordinary words, and the parenthesis after them
    // is trailing junk.
    const ErrorCase cases[] = {
        {"", "test: bad expression \"<end of line>\""},
        {"   ", "test: bad expression \"<end of line>\""},
        {"()", "test: bad expression \")\""},
        {"&& 1", "test: bad expression \"&& 1\""},
        {"1 ||", "test: bad expression \"<end of line>\""},
        {"!", "test: bad expression \"<end of line>\""},
        {"x y", "test: trailing junk \"y\""},
        {"x y z", "test: trailing junk \"y\""},
        {"1 )", "test: trailing junk \")\""},
        {"defined (CC)", "test: trailing junk \"(CC)\""},
        {"DEFINED(CC)", "test: trailing junk \"(CC)\""},
        {"a = b", "test: bad operator \"= b\""},
        {"a=b", "test: bad operator \"=b\""},
        {"a & b", "test: bad operator \"& b\""},
        {"a |b", "test: bad operator \"|b\""},
        {"a ==", "test: string expected; got \"<end of line>\""},
        {"a == (b)", "test: string expected; got \"(b)\""},
        {"length(CC) < -d x", "test: string expected; got \"-d x\""},
        {"-e", "test: string expected; got \"<end of line>\""},
        {"-e == 1", "test: string expected; got \"== 1\""},
        {"'a b", "test: unmatched ' \"'a b\""},
        {"a == 'b", "test: unmatched ' \"'b\""},
        {"(1", "test: `)' expected; got \"<end of line>\""},
        {"(1 2)", "test: `)' expected; got \"2\""},
        {"((1) || 0", "test: `)' expected; got \"<end of line>\""},
        {"defined(CC", "test: `)' expected; got \"<end of line>\""},
        {"defined(", "test: `)' expected; got \"<end of line>\""},
        {"null(CC DD)", "test: `)' expected; got \"DD\""},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(c.text), c.report) << c.text;
}

TEST_F(ConditionTest, BothSidesAreAlwaysEvaluated) {
    // The 0 on the left already settles the result, yet the right side must still be parsed and
    // its error reported.
    EXPECT_EQ(failure("0 && a = b"), "test: bad operator \"= b\"");
    EXPECT_EQ(failure("1 || (x =="), "test: string expected; got \"<end of line>\"");
    EXPECT_EQ(failure("! 1 && -e"), "test: string expected; got \"<end of line>\"");
}

TEST_F(ConditionTest, DeepNestingStaysOffTheCallStack) {
    // One call frame per level would overrun a usual stack at this depth, so the evaluator has to
    // keep its pending operators elsewhere.
    const std::size_t depth = 200000;
    EXPECT_EQ(evaluate_condition(std::string(depth, '(') + "1" + std::string(depth, ')')), 1);
    // The depth is even, so the negations cancel out and leave 1.
    EXPECT_EQ(evaluate_condition(std::string(depth, '!') + "1"), 1);
    // Since && groups to the right, each further operand nests one level deeper, which makes a
    // flat chain as demanding as the parentheses.
    std::string chain = "1";
    for (std::size_t i = 0; i < depth; ++i) chain += " && 1";
    EXPECT_EQ(evaluate_condition(chain), 1);
    // After the last parenthesis an operand is due, so the report is about a bad expression and
    // not about a missing closing parenthesis.
    EXPECT_EQ(failure(std::string(depth, '(').c_str()), "test: bad expression \"<end of line>\"");
}

class ConditionMakeHostTest : public ConditionTest {
protected:
    void SetUp() override {
        // The base call comes first to provide the files and macros; its TearDown later removes
        // the host installed here.
        ConditionTest::SetUp();
        install_make_condition_host();
    }
};

TEST_F(ConditionMakeHostTest, GoalsAndKnownTargets) {
    add_goal("all");
    EXPECT_EQ(evaluate_condition("make(all)"), 1);
    EXPECT_EQ(evaluate_condition("make(ALL)"), 1);
    EXPECT_EQ(evaluate_condition("make(clean)"), 0);

    // No such file is in the memory file system, so the nonzero time of the target is what makes
    // -e true.
    define_target("prog.exe", RuleColons::single)->time = 0x12345678;
    ASSERT_TRUE(define_target("util.obj", RuleColons::single));  // known, but no time looked up
    EXPECT_EQ(evaluate_condition("-e prog.exe"), 1);
    EXPECT_EQ(evaluate_condition("-r prog.exe"), 0);  // only -e asks the targets
    EXPECT_EQ(evaluate_condition("-e util.obj"), 0);
    EXPECT_EQ(evaluate_condition("-e ghost.obj"), 0);
    // Asking about an unknown name must not add it to the targets.
    EXPECT_EQ(find_target("ghost.obj"), nullptr);
}

}  // namespace
}  // namespace kivo
