// Directives while reading makefiles and while running shell lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "make/core/messages.h"
#include "make/exec/line_prefixes.h"
#include "make/reader/directives.h"
#include "reader_fixture.h"
#include "shared/expand.h"

namespace kivo::testing {
namespace {

using ::testing::HasSubstr;

// Condition errors come from the shared evaluator; they reach make's
// reports as they do in the program.
class MakeRoutedReporter final : public Reporter {
public:
    // The "%s" format keeps a percent sign inside the message from being taken as a conversion.
    void warning(const std::string& message) override { make_warning("%s", message.c_str()); }
    // This may not return, so it relies on make_fatal leaving by way of make_exit. Under the
    // fixture that surfaces as a ProcessExit exception, which fatal_of catches.
    [[noreturn]] void fatal(const std::string& message) override { make_fatal("%s", message.c_str()); }
};

// Adds to the reader fixture the routing of evaluator messages, for both the reading tests and the
// run-time tests.
class DirectiveFixture : public ReaderFixture {
protected:
    void SetUp() override {
        ReaderFixture::SetUp();
        // Installed by address after the base set-up, so the reporter is a member of the fixture
        // and lives through the whole test body.
        set_reporter(&routed);
    }
    MakeRoutedReporter routed;
};

class DirectiveReading : public DirectiveFixture {};

struct Selection {
    const char* makefile;
    const char* x;  // value of X afterwards
};

TEST_F(DirectiveReading, ConditionalsSelectTheLinesRead) {
    const Selection cases[] = {
        {"!if 1\nX = a\n!else\nX = b\n!endif\n", "a"},
        {"!if 0\nX = a\n!else\nX = b\n!endif\n", "b"},
        // Only the first true branch is taken.
        {"!if 0\nX = a\n!elif 1\nX = b\n!elif 1\nX = c\n!else\nX = d\n!endif\n", "b"},
        {"!if 0\nX = a\n!elseif 2\nX = b\n!endif\n", "b"},
        // An inner level is never active inside a skipped one.
        {"!if 0\n!if 1\nX = inner\n!endif\n!else\n!if 1\nX = outer\n!endif\n!endif\n", "outer"},
        {"!if 1\n!if 0\nX = a\n!else\nX = b\n!endif\n!endif\n", "b"},
        // Arguments are expanded when read.
        {"V = 3\n!if $(V) == 3\nX = yes\n!endif\n", "yes"},
        // Keywords compare without case; blanks may follow the character.
        {"!IF 1\nX = caps\n!EndIf\n", "caps"},
        {"!   if 1\nX = blanks\n!  endif\n", "blanks"},
        {".DIRECTIVE_CHAR: %\n%if 0\nX = a\n%else\nX = b\n%endif\n", "b"},
        // After .NOIG a capital keyword is an ordinary line.
        {".NOIG:\n!IF 0\nX = a\n", "a"},
        // Loops are run-time only: while is an ordinary line here.
        {"!while 0\nX = a\n", "a"},
        // A word that only begins like a keyword is no directive.
        {"!ifx X\nX = a\n", "a"},
    };
    for (const Selection& c : cases) {
        // Without a new run, X from the case before could satisfy this one, and settings such as
        // .DIRECTIVE_CHAR and .NOIG would carry over into later cases.
        fresh_run();
        read(c.makefile);
        EXPECT_EQ(value("X"), c.x) << c.makefile;
        // A level left open would not change X, so the nesting count is checked separately.
        EXPECT_EQ(directive_state().if_level, 0u) << c.makefile;
    }
}

// Opening missing.mak would print a warning that it can't be read, so empty standard error shows
// that no attempt was made. The file that does exist would define X, so both kinds of include are
// covered.
TEST_F(DirectiveReading, IncludeInSkippedPartIsNotRead) {
    std::string inner = write("inner.mak", "X = included\n");
    EXPECT_EQ(stderr_of([&] { read("!if 0\n!include " + inner + "\n!include missing.mak\n!endif\n"); }), "");
    EXPECT_EQ(value("X"), "<none>");
}

// The condition "1 ==" lacks its right operand and would be a fatal stop if evaluated. Reaching
// the end with X = a therefore shows that the condition was passed over, not merely found false.
TEST_F(DirectiveReading, ElifAfterTakenBranchIsNotEvaluated) {
    read("!if 1\nX = a\n!elif 1 ==\nX = b\n!endif\n");
    EXPECT_EQ(value("X"), "a");
}

// Used by the tests of both phases. The reading test expects the full report after the program
// name, while the run-time test splits makefile into shell lines and gives only the message,
// without position or the closing stop text.
struct Stop {
    const char* makefile;
    const char* report;
};

TEST_F(DirectiveReading, StopsWithItsReports) {
    const Stop cases[] = {
        {"!else\n", "makefile (line 1): else/endif without matching if.  Stop.\n"},
        {"!elif 1\n", "makefile (line 1): else/endif without matching if.  Stop.\n"},
        {"!endif\n", "makefile (line 1): else/endif without matching if.  Stop.\n"},
        {"!if 1\n!else\n!else\n!endif\n", "makefile (line 3): else/endif without matching if.  Stop.\n"},
        {"!if 1\n!else\n!elif 1\n!endif\n", "makefile (line 3): else/endif without matching if.  Stop.\n"},
        // Skipped parts still evaluate their conditions.
        {"!if 0\n!if 1 ==\n!endif\n!endif\n",
         "makefile (line 2): test: string expected; got \"<end of line>\".  Stop.\n"},
        {"!if\n", "makefile (line 1): test: bad expression \"<end of line>\".  Stop.\n"},
        // The argument is expanded and shown from the blank after the keyword.
        {"V = here\n!error stopped $(V)\n", "makefile (line 2): !error: stopped here.  Stop.\n"},
        {"!if 1\n!abort  now\n!endif\n", "makefile (line 2): !abort:  now.  Stop.\n"},
        {".DIRECTIVE_CHAR: %\n%error\n", "makefile (line 2): %error:.  Stop.\n"},
        // The line of the last if, elif or else of the open level.
        {"X = 1\n!if 1\n", "makefile (line 3): '!if/elif/else' from line 2 is unterminated.  Stop.\n"},
        {"!if 1\n!if 0\n!else\n\n", "makefile (line 5): '!if/elif/else' from line 3 is unterminated.  Stop.\n"},
    };
    for (const Stop& c : cases) {
        fresh_run();
        // fatal_of also fails the test when the text is read to its end without a stop of exit
        // code 1.
        std::string err = fatal_of([&] { read(c.makefile); });
        EXPECT_EQ(err, std::string("KIVO MAKE: ") + c.report) << c.makefile;
    }
}

// Each of the two directives would stop the run if it were obeyed, so X being set proves that
// reading got past them to the !else.
TEST_F(DirectiveReading, ErrorAndAbortInSkippedPartsDoNothing) {
    read("!if 0\n!error no\n!abort no\n!else\nX = a\n!endif\n");
    EXPECT_EQ(value("X"), "a");
}

// The limit counts open levels, not conditions that hold. Twenty true levels are read and closed
// again, while in the second half the 21st "!if 0" stops the run although everything after the
// first is already being skipped.
TEST_F(DirectiveReading, TwentyLevelsNestAndTheNextStops) {
    std::string twenty;
    for (int i = 0; i < 20; ++i) twenty += "!if 1\n";
    twenty += "X = deep\n";
    for (int i = 0; i < 20; ++i) twenty += "!endif\n";
    read(twenty);
    EXPECT_EQ(value("X"), "deep");

    fresh_run();
    std::string deeper;
    for (int i = 0; i < 21; ++i) deeper += "!if 0\n";
    EXPECT_EQ(fatal_of([&] { read(deeper); }),
              "KIVO MAKE: makefile (line 21): If nesting too deep.  Max 20 levels.  Stop.\n");
}

// Hands each line to the processor the way the shell-line runner does:
// expanded and without its prefixes, with the position of the line being handled, going on after
// the position. Returns the ordinary lines in the order they would run;
// a line "set N=v" defines N, to let loop conditions change.
class DirectiveRunning : public DirectiveFixture {
protected:
    // Builds a linked list from the texts and walks it until position runs out. Every line is
    // expanded afresh each time it is reached, so a loop body sees the current value of its
    // macros.
    std::vector<std::string> run(const std::vector<std::string>& texts) {
        std::deque<ShellLine>& lines = storage.emplace_back();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // Adding at the end of a deque leaves earlier elements where they are, so the next
            // pointers set here stay valid. A vector could move the lines as it grows.
            ShellLine& l = lines.emplace_back();
            l.file = "makefile";
            // Lines count from 1, so reports read as they would for a makefile.
            l.line = static_cast<unsigned>(i + 1);
            l.text = texts[i];
            if (i > 0) lines[i - 1].next = &l;
        }
        std::vector<std::string> ran;
        unsigned steps = 0;
        for (const ShellLine* position = lines.empty() ? nullptr : &lines.front(); position;
             position = position->next) {
            // Turns a loop that fails to end into a test failure instead of a hang, for example
            // "!while 1" if the no-execute limit stopped working.
            if (++steps > 10000) {
                ADD_FAILURE() << "the lines do not end";
                break;
            }
            // Set before expansion and evaluation, so a message raised by either names this line.
            current_location() = {position->file, position->line};
            std::string text = parse_line_prefixes(expand_command(position->text)).command;
            // The address of position is passed because a directive can move it, back for another
            // pass of a loop or forward over a skipped part. The for header follows next only
            // afterwards, from wherever it then stands.
            const DirectiveResult answer = directive(text, &position);
            // A failed line leaves a marker and the walk goes on, since the next test skips
            // everything that is not ordinary.
            if (answer == DirectiveResult::failed) ran.push_back("<failed>");
            if (answer != DirectiveResult::ordinary) continue;
            if (text.rfind("set ", 0) == 0) {
                // The first '=' divides name and value, so the value may contain more of them:
                // "set C=1 ==" has it at index 5 and gives C the value "1 ==". The line must
                // contain one.
                std::size_t eq = text.find('=');
                macro_define(text.substr(4, eq - 4), text.substr(eq + 1), MF_NONE, PREC_SET);
                continue;
            }
            ran.push_back(text);
        }
        return ran;
    }

    // Keeps the lines of each run alive until the fixture ends. A test may finish a run with loops
    // still open and look at or close them later, and an outer deque adds further lists without
    // moving the earlier ones.
    std::deque<std::deque<ShellLine>> storage;
};

// Several blanks between words yield no empty word, and a list without words skips the body
// altogether. In the nested case the inner list starts over for each outer word, giving 1a, 1b,
// 2a, 2b.
TEST_F(DirectiveRunning, ForeachGivesEachWordInTurn) {
    EXPECT_EQ(run({"!foreach v a b  c", "echo $(v)", "!end", "echo after[$(v)]"}),
              (Names{"echo a", "echo b", "echo c", "echo after[]"}));
    // The macro entry itself remains after the loop; only its value is gone.
    EXPECT_FALSE(macro_find("v")->value.has_value());
    EXPECT_EQ(run({"!foreach v", "echo never", "!end", "echo done"}), (Names{"echo done"}));
    EXPECT_EQ(run({"!foreach x 1 2", "!foreach y a b", "echo $(x)$(y)", "!end", "!end"}),
              (Names{"echo 1a", "echo 1b", "echo 2a", "echo 2b"}));
    EXPECT_EQ(directive_state().if_level, 0u);
    EXPECT_EQ(directive_state().loop_level, 0u);
}

// Even a macro with command-line precedence is overwritten by the loop, and its old value is not
// put back afterwards.
TEST_F(DirectiveRunning, ForeachTakesOverAnExistingMacro) {
    macro_define("v", std::string("old"), MF_NONE, PREC_COMMAND_LINE);
    EXPECT_EQ(run({"!foreach v new", "echo $(v)", "!end"}), (Names{"echo new"}));
    EXPECT_FALSE(macro_find("v")->value.has_value());
}

// N goes x, xx, xxx. The body runs for the first two values, the third makes the condition false,
// and the last "echo xxx" comes from the line after !end. This works only if the condition is
// expanded again on each pass. The leading @ is removed before directive sees the text.
TEST_F(DirectiveRunning, WhileRepeatsWhileItsConditionHolds) {
    macro_define("N", std::string("x"), MF_NONE, PREC_MAKEFILE);
    EXPECT_EQ(run({"@!while $(N) != xxx", "echo $(N)", "set N=$(N)x", "!end", "echo $(N)"}),
              (Names{"echo x", "echo xx", "echo xxx"}));
    EXPECT_EQ(run({"!while 0", "echo never", "!end"}), Names{});
    EXPECT_EQ(directive_state().if_level, 0u);
}

// Nothing is executed under this option, so a condition that waits for a command to change
// something could hold forever. "!while 1" shows the limit, and a false condition still runs no
// body.
TEST_F(DirectiveRunning, WhileUnderNoExecuteRunsItsBodyAtMostOnce) {
    make_state().options.no_execute = true;
    EXPECT_EQ(run({"!while 1", "echo once", "!end", "echo after"}), (Names{"echo once", "echo after"}));
    EXPECT_EQ(run({"!while 0", "echo never", "!end"}), Names{});
    // foreach is not limited.
    EXPECT_EQ(run({"!foreach v a b", "echo $(v)", "!end"}), (Names{"echo a", "echo b"}));
}

// Both directives are used inside an open !if, so they must also drop the conditional levels
// opened within the loop body. After a !break the loop macro keeps its word, hence "left at b",
// unlike a loop that runs out of words.
TEST_F(DirectiveRunning, BreakLeavesAndContinueRepeats) {
    EXPECT_EQ(run({"!foreach v a b c", "!if $(v) == b", "!break", "echo not after break", "!endif", "echo $(v)", "!end",
                   "echo left at $(v)"}),
              (Names{"echo a", "echo left at b"}));
    EXPECT_EQ(run({"!foreach v a b c", "!if $(v) == b", "!continue", "!endif", "echo $(v)", "!end"}),
              (Names{"echo a", "echo c"}));
    // The quotes leave a left operand in the condition while N is empty. N becomes x and is
    // echoed, becomes xx and goes back to the condition without an echo, then becomes xxx, is
    // echoed and ends the loop.
    macro_define("N", std::string(""), MF_NONE, PREC_MAKEFILE);
    EXPECT_EQ(
        run({"!while '$(N)' != xxx", "set N=$(N)x", "!if $(N) == xx", "!continue", "!endif", "echo $(N)", "!end"}),
        (Names{"echo x", "echo xxx"}));
    // break in an inner loop leaves only that loop.
    EXPECT_EQ(run({"!foreach x 1 2", "!foreach y a b", "!break", "!end", "echo $(x)", "!end"}),
              (Names{"echo 1", "echo 2"}));
    EXPECT_EQ(directive_state().if_level, 0u);
    EXPECT_EQ(directive_state().loop_level, 0u);
}

TEST_F(DirectiveRunning, ConditionalsSelectCommands) {
    EXPECT_EQ(run({"!if 0", "echo no", "!elif 1", "echo yes", "!else", "echo no", "!endif"}), (Names{"echo yes"}));
    // Loops in a skipped part run no body.
    EXPECT_EQ(run({"!if 0", "!while 1", "echo no", "!break", "!end", "!foreach v a b", "echo no", "!end", "!endif",
                   "echo end"}),
              (Names{"echo end"}));
    EXPECT_EQ(directive_state().if_level, 0u);
    // Shell lines that only look like directives are commands.
    EXPECT_EQ(run({"!include x"}), (Names{"!include x"}));
    // With case respected, a capital keyword opens no level. Both lines come back as commands, the
    // second one too, although "!IF 0" stands before it.
    shared_settings().ignore_case = false;
    EXPECT_EQ(run({"!IF 0", "!WHILE 0"}), (Names{"!IF 0", "!WHILE 0"}));
}

// Unlike at reading time, !error here only fails its own line and the run continues. The text is
// shown from the blank after the keyword, so both blanks of "!error  broken" appear in the report.
TEST_F(DirectiveRunning, ErrorFailsTheLineAtRunTime) {
    std::vector<std::string> ran;
    std::string err = stderr_of([&] { ran = run({"!error  broken", "!if 0", "!error hidden", "!endif", "echo on"}); });
    EXPECT_EQ(err, "KIVO MAKE: !error:  broken.\n");
    EXPECT_EQ(ran, (Names{"<failed>", "echo on"}));
}

// !break and !continue outside a loop stop the run even within a skipped part. Levels must close
// in the order they opened: !end is refused while an !if of the loop body is open, and !endif
// cannot close a loop.
TEST_F(DirectiveRunning, StopsWithItsReports) {
    const Stop cases[] = {
        {"!end", "end without matching while/foreach"},
        {"!break", "break/continue outside of while"},
        {"!if 0\n!continue\n!endif", "break/continue outside of while"},
        {"!foreach", "Bad foreach `'"},
        {"!foreach v a\n!if 1\n!end", "else/endif without matching if"},
        {"!foreach v a\n!endif", "else/endif without matching if"},
        {"!abort stop", "!abort: stop"},
        {"!while 1 1", "test: trailing junk \"1\""},
    };
    for (const Stop& c : cases) {
        fresh_run();
        std::vector<std::string> texts;
        std::string all = c.makefile, piece;
        // The added line feed pushes the last piece, which has none of its own, so "!if
        // 0\n!continue\n!endif" becomes three lines.
        for (char ch : all + "\n") {
            if (ch != '\n') {
                piece += ch;
                continue;
            }
            texts.push_back(piece);
            piece.clear();
        }
        std::string err = fatal_of([&] { run(texts); });
        EXPECT_THAT(err, HasSubstr(std::string(c.report) + ".  Stop.\n")) << c.makefile;
    }
}

TEST_F(DirectiveRunning, WhileConditionIsReportedAtItsLine) {
    macro_define("C", std::string("1"), MF_NONE, PREC_MAKEFILE);
    std::string err = fatal_of([&] { run({"!while $(C)", "set C=1 ==", "!end"}); });
    EXPECT_EQ(err, "KIVO MAKE: makefile (line 1): test: string expected; got \"<end of line>\".  Stop.\n");
}

// A loop takes up a conditional level as well as a loop level, so ten loops and ten !ifs exactly
// fill the twenty. Eleven loops hit the loop limit first, and ten loops with eleven !ifs hit the
// conditional limit.
TEST_F(DirectiveRunning, TenLoopsNestWithinTwentyLevels) {
    std::vector<std::string> lines;
    for (int i = 0; i < 10; ++i) lines.push_back("!foreach v" + std::to_string(i) + " w");
    for (int i = 0; i < 10; ++i) lines.push_back("!if 1");
    lines.push_back("echo deep");
    for (int i = 0; i < 10; ++i) lines.push_back("!endif");
    for (int i = 0; i < 10; ++i) lines.push_back("!end");
    EXPECT_EQ(run(lines), (Names{"echo deep"}));

    std::vector<std::string> eleven(11, "!while 1");
    EXPECT_THAT(fatal_of([&] { run(eleven); }), HasSubstr("While nesting too deep.  Max 10 levels.  Stop.\n"));
    // The stop above left the run in the middle of its nested loops, so the next count has to
    // start from a new run.
    fresh_run();
    std::vector<std::string> twenty_one(10, "!while 1");
    twenty_one.insert(twenty_one.end(), 11, "!if 1");
    EXPECT_THAT(fatal_of([&] { run(twenty_one); }), HasSubstr("If nesting too deep.  Max 20 levels.  Stop.\n"));
}

// The lines end without !endif and !end, which leaves one loop open. Closing goes back to the
// levels noted beforehand, and the final run shows that later lines are neither skipped nor
// repeated.
TEST_F(DirectiveRunning, ClosingLevelsLeavesNothingOpen) {
    RunTimeLevels before = run_time_levels();
    run({"!foreach v a b", "!if 1"});
    EXPECT_EQ(directive_state().loop_level, 1u);
    close_run_time_levels(before);
    EXPECT_EQ(directive_state().if_level, 0u);
    EXPECT_EQ(directive_state().loop_level, 0u);
    EXPECT_EQ(run({"!if 1", "echo fresh", "!endif"}), (Names{"echo fresh"}));
}

}  // namespace
}  // namespace kivo::testing
