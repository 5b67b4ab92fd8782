// The shell-line runner on real command lists, with the programs started
// by a fake runner: what is started, shown and reported, and how a
// failure ends the list.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "make/core/builtin_state.h"
#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "make/core/targets.h"
#include "make/driver/startup.h"
#include "make/exec/launch.h"
#include "make/exec/runner.h"
#include "make/reader/directives.h"
#include "shared/location.h"
#include "shared/macros.h"
#include "shared/settings.h"
#include "support/fake_command_runner.h"
#include "support/fake_environment.h"
#include "support/fresh_run.h"
#include "support/memory_file_system.h"
#include "support/recording_console.h"
#include "support/test_host.h"

namespace kivo {
namespace {

using testing::ProcessExit;
using Lines = std::vector<std::string>;

// Each test builds a target's command list, runs it and compares the programs started with the
// text on the console. The fake records every command line and answers with the status a test has
// set for it.
class RunnerTest : public ::testing::Test {
protected:
    RunnerTest() {
        // Programs are found on the real PATH; the fake only pretends to
        // start them.
        env.variables["PATH"] = "/usr/bin:/bin";
        // Lets $(status) expand to 0 before a command has run. The failure test has to define it
        // again after each fresh run.
        builtin_state().dynamic.status = macro_define("status", std::string("0"), MF_DYNAMIC, PREC_INTERNAL);
    }

    Target* target(const char* name, const Lines& lines) {
        Target* t = ensure_target(name);
        // tail points at the link to fill in: first t->commands, then the next member of the line
        // just added, so the lines keep their order without a special case for the first. Commands
        // the target already had would be replaced.
        ShellLine** tail = &t->commands;
        for (const std::string& text : lines) {
            *tail = new_shell_line("makefile", 1, text);
            tail = &(*tail)->next;
        }
        return t;
    }

    // Runs the target's list; the exit status when it ends make, else -1.
    int run(Target* t) {
        // The end of make arrives here as a ProcessExit exception, which keeps the test program
        // alive and carries the exit code.
        try {
            run_lines(t, t->commands);
        } catch (const ProcessExit& e) {
            return e.code;
        }
        return -1;
    }

    testing::FreshRun<MakeRun> run_;
    testing::MemoryFileSystem fs;
    testing::FakeEnvironment env;
    testing::FakeCommandRunner programs;
    testing::RecordingConsole console;
    testing::ScopedExitTrap exit_trap;
};

TEST_F(RunnerTest, LinesRunInOrderAndArePrintedUnlessSilent) {
    // The echo line starts no program: its text appears once as the printed command and once as
    // its own output, with $@ empty here.
    Target* t = target("all", {"sh -c one", "@sh -c two", "  -@ sh -c three", "echo made $@"});
    EXPECT_EQ(run(t), -1);
    EXPECT_EQ(programs.command_lines(), (Lines{"sh -c one", "sh -c two", "sh -c three"}));
    EXPECT_EQ(console.output, "sh -c one\necho made \nmade \n");
    EXPECT_EQ(console.error, "");
    EXPECT_TRUE(runner_state().executed);
}

TEST_F(RunnerTest, NoExecuteShowsEverythingAndRunsOnlyMakeLines) {
    make_state().options.no_execute = true;
    // The third line starts a program despite no_execute because it uses a macro marked MF_MAKE.
    macro_define("MAKE", std::string("sh -c submake"), MF_MAKE, PREC_MAKEFILE);
    Target* t = target("all", {"@sh -c quiet", "sh -c build", "$(MAKE) all"});
    EXPECT_EQ(run(t), -1);
    EXPECT_EQ(programs.command_lines(), (Lines{"sh -c submake all"}));
    EXPECT_EQ(console.output, "sh -c quiet\nsh -c build\nsh -c submake all\n");
}

struct Failure {
    const char* line;
    StatusWord status;
    bool keep_going;
    int exit;              // -1: the list goes on or ends without ending make
    const char* report;    // after "\nKIVO MAKE: "
    bool later_line_runs;  // the line after the failing one
};

TEST_F(RunnerTest, AFailureIsReportedAndEndsTheListAsItsPrefixesSay) {
    // The exit code follows the status: 2 for exited(2), 130 for an interrupt, which is 128 plus
    // signal number 2, and 9 for signal 9. For the word 0x205 it is the low byte, 5.
    const Failure cases[] = {
        {"sh -c bad", StatusWord::exited(2), false, 2, "*** Error code 2\n", false},
        {"-sh -c bad", StatusWord::exited(2), false, -1, "*** Error code 2 (ignored)\n", true},
        // Silenced and ignored twice over: not even reported.
        {"@--sh -c bad", StatusWord::exited(2), false, -1, "", true},
        {"sh -c bad", StatusWord::exited(2), true, -1, "*** Error code 2 (keep going)\n", false},
        // The interrupt is never ignored and ends -k.
        {"-sh -c bad", StatusWord::interrupted(), true, 130, "*** Interrupted\n", false},
        {"sh -c bad", StatusWord::signalled(9), false, 9, "Unknown status?\n", false},
        {"sh -c bad", StatusWord(0x205), false, 5, "Device error\n", false},
    };
    for (const Failure& c : cases) {
        // The fresh run comes first because the macro, the option and the target set below belong
        // to it; the console and the recorded starts are cleared separately.
        run_.fresh();
        console.clear();
        programs.starts.clear();
        builtin_state().dynamic.status = macro_define("status", std::string("0"), MF_DYNAMIC, PREC_INTERNAL);
        make_state().options.keep_going = c.keep_going;
        programs.status_of = {{"sh -c bad", c.status}};
        Target* t = target("all", {c.line, "sh -c after"});
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run(t), c.exit);
        std::string expected = *c.report ? std::string("\nKIVO MAKE: ") + c.report : "";
        EXPECT_EQ(console.error, expected);
        EXPECT_EQ(programs.starts.size(), c.later_line_runs ? 2u : 1u);
        // TS_FAILED is expected only when keep-going let make continue past the failure, not when
        // the failure was ignored or ended make.
        EXPECT_EQ(static_cast<bool>(t->state & TS_FAILED), c.keep_going && c.exit == -1);
    }
}

TEST_F(RunnerTest, AnIgnoredStatusIsKeptInTheStatusMacro) {
    programs.status_of = {{"sh -c bad", StatusWord::exited(3)}};
    Target* t = target("all", {"-sh -c bad", "echo status=$(status)"});
    run(t);
    // The leading newline matters: the printed command "echo status=3" holds the same text, but
    // after a blank.
    EXPECT_NE(console.output.find("\nstatus=3\n"), std::string::npos) << console.output;
}

TEST_F(RunnerTest, AFailedCommandRemovesTheTargetItMadeNewerUnlessPrecious) {
    for (bool precious : {false, true}) {
        run_.fresh();
        console.clear();
        // The file's time of 200 against the target's 100 makes it look as if the failed command
        // had rewritten the file.
        fs.add("prog.exe", 200);
        programs.status_of = {{"sh -c link", StatusWord::exited(1)}};
        Target* t = target("prog.exe", {"sh -c link"});
        t->time = 100;
        if (precious) t->attr_on |= ATTR_PRECIOUS;
        EXPECT_EQ(run(t), 1);
        EXPECT_EQ(fs.files.count("prog.exe"), precious ? 1u : 0u);
        EXPECT_EQ(console.error.find("Removing prog.exe") != std::string::npos, !precious) << console.error;
    }
}

TEST_F(RunnerTest, AProgramThatCannotStartEndsMake) {
    programs.start_error_of = {{"sh -c gone", ENOENT}};
    // The minus prefix does not cover a program that fails to start: make still ends with 1. The
    // attempt itself counts as one start.
    Target* t = target("all", {"-sh -c gone", "sh -c after"});
    EXPECT_EQ(run(t), 1);
    EXPECT_EQ(console.error,
              "KIVO MAKE: makefile (line 1): can't exec `sh -c gone' (warning).\n"
              "KIVO MAKE: No such file or directory\n");
    EXPECT_EQ(programs.starts.size(), 1u);
}

TEST_F(RunnerTest, DoRunsAnotherTargetsLinesWithMacrosSetForThem) {
    macro_define("MODEL", std::string("small"), MF_NONE, PREC_MAKEFILE);
    target("compile", {"sh -c cc-$(MODEL)"});
    // MODEL=large holds only while the lines of compile run, so the next line sees small again. A
    // %do that names an unknown target does not end make.
    Target* t = target("all", {"%do compile MODEL=large", "sh -c after-$(MODEL)", "%do nothing-here"});
    EXPECT_EQ(run(t), -1);
    EXPECT_EQ(programs.command_lines(), (Lines{"sh -c cc-large", "sh -c after-small"}));
}

TEST_F(RunnerTest, RunTimeLoopsRepeatTheirLines) {
    // The loop body runs once for each word, a then b, and the condition is tested after both,
    // with the status still 0.
    Target* t =
        target("all", {"!foreach f a b", "sh -c cc-$(f)", "!end", "!if $(status) == 0", "sh -c link", "!endif"});
    EXPECT_EQ(run(t), -1);
    EXPECT_EQ(programs.command_lines(), (Lines{"sh -c cc-a", "sh -c cc-b", "sh -c link"}));
}

}  // namespace
}  // namespace kivo
