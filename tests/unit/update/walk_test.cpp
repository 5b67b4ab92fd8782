/*
 * Drives the dependency walk over small target graphs and checks which targets it makes, in what
 * order, and what it prints. The fixture gives each test a new run and an empty in-memory disk;
 * `rule` and `file` fill the graph and the disk, then `walk`, `walk_to_exit` or `make_goals` runs
 * it. Results are read back from target times, state bits, the run's flags, the in-memory files
 * and the captured output. Options belong after `fresh_run`, which starts the run over and turns
 * `no_execute` on, so a test that wants real effects has to turn it off again.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "make/core/messages.h"
#include "make/core/targets.h"
#include "make/driver/startup.h"
#include "make/update/dirsearch.h"
#include "make/update/filetime.h"
#include "make/update/omflib.h"
#include "make/update/walk.h"
#include "shared/location.h"
#include "shared/macros.h"
#include "shared/settings.h"
#include "support/fake_command_runner.h"
#include "support/fake_environment.h"
#include "support/fresh_run.h"
#include "support/memory_file_system.h"
#include "support/recording_console.h"
#include "support/test_host.h"
#include "update/library_image.h"

namespace kivo {
namespace {

using testing::dos_time;
using testing::MemoryFileSystem;
using testing::ProcessExit;

// Seconds 4, 6 and 8 put OLD in the middle, with neighbours one DOS time step (two seconds) away,
// so comparisons are tested at the smallest difference the format can hold.
const FileTime OLD = dos_time(2020, 1, 2, 3, 4, 6);
const FileTime NEWER = dos_time(2020, 1, 2, 3, 4, 8);
const FileTime OLDER = dos_time(2020, 1, 2, 3, 4, 4);

class WalkTest : public ::testing::Test {
protected:
    void SetUp() override { fresh_run(); }
    // A new run and an empty disk, for the test or one of its cases.
    void fresh_run() {
        // Pointers and options from an earlier case belong to the earlier run, so each case builds
        // its rules and sets its options again after this.
        run.fresh();
        // Commands are only shown: the walk is under test, not the runner.
        make_state().options.no_execute = true;
        fs.files.clear();
        // The files of the tests are dated 2020, well before this moment, so a target time at or
        // after it can only have been given during the walk.
        start_ = current_time();
    }

    // A record as a dependency line would leave it; `file` gives it a file
    // with that time, and commands one shell line.
    Target* rule(const char* name, std::initializer_list<const char*> prereqs = {}, bool commands = true,
                 RuleColons colons = RuleColons::single) {
        // Two double-colon calls with the same name give two separate records, linked through
        // `next_colon`; keep the returned pointer to tell them apart.
        Target* t = define_target(name, colons);
        for (const char* p : prereqs) add_prereq(t, p);
        if (commands) t->commands = new_shell_line("makefile", 1, std::string("build ") + name);
        return t;
    }
    void file(const char* name, FileTime time) { fs.add(name, time); }
    Target* get(const char* name) { return find_target(name); }
    // Equality counts as remade, because a target may be made within the same clock step in which
    // `start_` was read.
    bool remade(const Target* t) const { return compare_file_times(t->time, start_) >= 0; }

    // Walks a goal; the captured standard output and error.
    std::pair<std::string, std::string> walk(const char* goal) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        // The captures have to be closed on the throwing path too: GoogleTest allows one capture
        // per stream at a time, so the next `walk` would abort otherwise. The error text is saved
        // here because the exception replaces the return value.
        try {
            update_target(ensure_target(goal), nullptr);
        } catch (...) {
            last_error_ = finish_capture().second;
            throw;
        }
        return finish_capture();
    }
    std::pair<std::string, std::string> finish_capture() {
        std::string out = ::testing::internal::GetCapturedStdout();
        return {out, ::testing::internal::GetCapturedStderr()};
    }
    // The exit status a walk ends the run with, and its error output.
    std::pair<int, std::string> walk_to_exit(const char* goal) {
        try {
            walk(goal);
        } catch (const ProcessExit& e) {
            return {e.code, last_error_};
        }
        // No exit happened. -1 cannot be mistaken for the status 1 that the tests expect.
        return {-1, ""};
    }

    testing::FreshRun<MakeRun> run;
    MemoryFileSystem fs;
    testing::ScopedExitTrap exit_trap;
    FileTime start_ = 0;
    // Set only when `walk` throws and not cleared by `fresh_run`, so it is meaningful only
    // straight after a caught exit.
    std::string last_error_;
};

TEST_F(WalkTest, RemakesOnlyForAStrictlyNewerPrerequisite) {
    // With the target at second 6, a prerequisite at 8 remakes it, while 6 (equal) and 4 do not.
    // In the last row the target is missing, so even the prerequisite at 4 leads to a remake.
    struct Case {
        FileTime prereq;
        bool target_exists;
        bool remade;
    } cases[] = {
        {NEWER, true, true},
        {OLD, true, false},
        {OLDER, true, false},
        {OLDER, false, true},
    };
    for (const Case& c : cases) {
        fresh_run();
        if (c.target_exists) file("a.obj", OLD);
        file("a.c", c.prereq);
        rule("a.obj", {"a.c"});
        walk("a.obj");
        EXPECT_EQ(remade(get("a.obj")), c.remade) << c.prereq << " " << c.target_exists;
        EXPECT_EQ(make_state().made_something, c.remade);
        EXPECT_EQ(get("a.c")->time, c.prereq);
    }
}

TEST_F(WalkTest, MissingFileWithoutCommands) {
    // `all:` with nothing after it: made, no error.
    rule("all", {}, false);
    // The target gets a current time although no command ran, which is why `made_something` stays
    // false.
    walk("all");
    EXPECT_TRUE(remade(get("all")));
    EXPECT_FALSE(make_state().made_something);

    // Only ever a prerequisite: nobody knows how to make it.
    fresh_run();
    rule("prog.exe", {"gone.obj"});
    auto [code, err] = walk_to_exit("prog.exe");
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.find("KIVO MAKE: Don't know how to make `gone.obj'.  Stop.\n"), std::string::npos) << err;

    // -a makes it anyway.
    fresh_run();
    make_state().options.all_targets = true;
    rule("prog.exe", {"gone.obj"});
    walk("prog.exe");
    EXPECT_TRUE(remade(get("gone.obj")));

    // A known suffix counts like a bare mention.
    fresh_run();
    Target* t = rule("x.obj", {}, false);
    // Without this bit the rule is the same shape as `all:` above, which passes; with it the walk
    // ends with status 1.
    t->state |= TS_SUFFIXED;
    EXPECT_EQ(walk_to_exit("x.obj").first, 1);

    // .DEFAULT lends its commands.
    fresh_run();
    rule(".DEFAULT");
    rule("prog.exe", {"gone.obj"});
    walk("prog.exe");
    EXPECT_TRUE(remade(get("gone.obj")));
    // The pointers are equal: the target shares the command list of .DEFAULT and has no copy of
    // its own.
    EXPECT_EQ(get("gone.obj")->commands, get(".DEFAULT")->commands);
}

TEST_F(WalkTest, EachTargetIsMadeOnceInPrerequisiteOrder) {
    make_state().options.touch_only = true;
    // Touching has to really write here, since the test ends by looking for the files on the disk.
    make_state().options.no_execute = false;
    rule("all", {"b", "c"});
    rule("b", {"d"});
    rule("c", {"d"});
    rule("d");
    auto [out, err] = walk("all");
    // `d` is needed by both `b` and `c` but appears once, before the first of them; `all` comes
    // last.
    EXPECT_EQ(out, "touch(d)\ntouch(b)\ntouch(c)\ntouch(all)\n");
    EXPECT_EQ(err, "");
    for (const char* n : {"all", "b", "c", "d"}) EXPECT_EQ(fs.files.count(n), 1u) << n;
}

TEST_F(WalkTest, PhonyIsMadeButDoesNotDateItsParent) {
    file("a.obj", OLD);
    rule("a.obj", {"clean"});
    Target* phony = rule("clean");
    phony->attr_on |= ATTR_PHONY;
    walk("a.obj");
    EXPECT_TRUE(remade(phony));
    // `clean` now carries a current time, far newer than OLD, yet `a.obj` is left alone.
    EXPECT_EQ(get("a.obj")->time, OLD);
    EXPECT_FALSE(make_state().made_something);

    // -t touches no phony target.
    fresh_run();
    make_state().options.touch_only = true;
    phony = rule("clean");
    phony->attr_on |= ATTR_PHONY;
    auto [out, err] = walk("clean");
    EXPECT_EQ(out, "");
    EXPECT_EQ(fs.files.count("clean"), 0u);
}

TEST_F(WalkTest, QueryEndsAtTheFirstTargetWithWorkToDo) {
    make_state().options.query_only = true;
    file("a.obj", OLD);
    file("a.c", OLDER);
    rule("a.obj", {"a.c"});
    // Nothing is out of date, so the walk returns normally; an exit here would escape as an
    // exception and fail the test.
    walk("a.obj");
    EXPECT_EQ(get("a.obj")->time, OLD);

    fresh_run();
    make_state().options.query_only = true;
    file("a.obj", OLD);
    file("a.c", NEWER);
    file("b.c", NEWER);
    rule("a.obj", {"a.c", "b.c"});
    auto [code, err] = walk_to_exit("a.obj");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(err, "");
    // The remaining prerequisites are not looked at.
    EXPECT_FALSE(get("b.c")->state & TS_VISITED);

    // A MAKE target still runs.
    fresh_run();
    make_state().options.query_only = true;
    file("a.c", NEWER);
    Target* t = rule("a.obj", {"a.c"}, false);
    t->commands = new_shell_line("makefile", 1, "@echo made");
    t->attr_on |= ATTR_MAKE;
    // `fresh_run` left `no_execute` on as well, so the command runs in spite of both options. The
    // leading `@` keeps the command line itself out of the output.
    EXPECT_EQ(walk("a.obj").first, "made\n");
    EXPECT_TRUE(remade(t));
}

TEST_F(WalkTest, TouchHonoursNoExecuteAndGlobalSilence) {
    make_state().options.touch_only = true;
    file("a.obj", OLD);
    file("a.c", NEWER);
    rule("a.obj", {"a.c"});
    auto [out, err] = walk("a.obj");
    EXPECT_EQ(out, "touch(a.obj)\n");
    // `no_execute` is still on: the touch is announced, but the file keeps its time.
    EXPECT_EQ(fs.files["a.obj"].time, OLD);

    fresh_run();
    make_state().options.touch_only = true;
    make_state().options.no_execute = false;
    target_table().global_attributes |= ATTR_SILENT;
    file("a.obj", OLD);
    file("a.c", NEWER);
    rule("a.obj", {"a.c"})->attr_on |= ATTR_SILENT;
    auto [out2, err2] = walk("a.obj");
    // The opposite of the first half: nothing is announced, but the file time does change.
    EXPECT_EQ(out2, "");
    EXPECT_NE(fs.files["a.obj"].time, OLD);
}

TEST_F(WalkTest, DoubleColonLinesAreJudgedOneByOne) {
    file("x", OLD);
    file("a", NEWER);
    file("b", OLDER);
    Target* first = rule("x", {"a"}, true, RuleColons::double_colon);
    Target* second = rule("x", {"b"}, true, RuleColons::double_colon);
    ASSERT_NE(first, second);
    ASSERT_EQ(first->next_colon, second);
    // `x` is at 6: the line with `a` (8) runs, and the line with `b` (4) does not, leaving its
    // record at time 0.
    walk("x");
    EXPECT_TRUE(remade(first));
    EXPECT_EQ(second->time, 0u);

    // A missing file: a line without prerequisites runs.
    fresh_run();
    file("b", OLDER);
    first = rule("x", {"b"}, true, RuleColons::double_colon);
    second = rule("x", {}, true, RuleColons::double_colon);
    walk("x");
    EXPECT_TRUE(remade(first));  // b is newer than a missing file
    EXPECT_TRUE(remade(second));
}

TEST_F(WalkTest, ChainedIntermediateOlderThanItsSourceCountsAsMissing) {
    // `prog.obj` is never on the disk. With the source at 8 against `prog.exe` at 6, both are
    // remade; with the source at 4, the missing intermediate alone is no reason to build anything.
    for (FileTime source : {NEWER, OLDER}) {
        fresh_run();
        file("prog.exe", OLD);
        file("prog.c", source);
        rule("prog.exe", {"prog.obj"});
        Target* middle = rule("prog.obj", {"prog.c"});
        middle->attr_on |= ATTR_CHAINED;
        walk("prog.exe");
        bool expect = source == NEWER;
        EXPECT_EQ(remade(middle), expect);
        EXPECT_EQ(remade(get("prog.exe")), expect);
    }
}

// The command lists themselves run, with the programs started by a fake
// runner: each target's lines in prerequisite order, and under -k a
// failure spares every target that does not depend on it.
TEST_F(WalkTest, CommandListsRunInPrerequisiteOrderAndAFailureStopsOnlyItsParents) {
    testing::FakeEnvironment env;
    env.variables["PATH"] = "/usr/bin:/bin";
    testing::FakeCommandRunner programs;
    testing::RecordingConsole console;
    make_state().options.no_execute = false;
    make_state().options.keep_going = true;
    auto with_lines = [](Target* t, std::initializer_list<const char*> lines) {
        // `tail` points at the link to fill next, so lines are appended in order. The first store
        // overwrites `commands`, hence the rules below are created without any.
        ShellLine** tail = &t->commands;
        for (const char* text : lines) {
            *tail = new_shell_line("makefile", 1, text);
            tail = &(*tail)->next;
        }
    };
    file("a.c", NEWER);
    file("b.c", NEWER);
    with_lines(rule("prog.exe", {"a.obj", "b.obj"}, false), {"@sh -c link a.obj b.obj", "sh -c strip"});
    with_lines(rule("a.obj", {"a.c"}, false), {"sh -c cc a.c"});
    with_lines(rule("b.obj", {"b.c"}, false), {"sh -c cc b.c", "sh -c lint b.c"});
    with_lines(rule("doc", {}, false), {"sh -c doc"});
    programs.status_of = {{"sh -c cc b.c", StatusWord::exited(4)}};
    add_goal("prog.exe");
    add_goal("doc");
    make_goals();
    // `lint` is skipped because the line before it failed, and `link` and `strip` because `b.obj`
    // failed. `doc` is a separate goal and still runs.
    EXPECT_EQ(programs.command_lines(), (std::vector<std::string>{"sh -c cc a.c", "sh -c cc b.c", "sh -c doc"}));
    EXPECT_EQ(console.output, "sh -c cc a.c\nsh -c cc b.c\nsh -c doc\n");
    EXPECT_EQ(console.error,
              "\nKIVO MAKE: *** Error code 4 (keep going)\n"
              "KIVO MAKE: `prog.exe' unmade because of prerequisite errors (warning).\n");
    EXPECT_TRUE(get("b.obj")->state & TS_FAILED);
    EXPECT_TRUE(get("prog.exe")->state & TS_FAILED);
    EXPECT_FALSE(get("doc")->state & TS_FAILED);
}

TEST_F(WalkTest, FailedPrerequisiteLeavesTargetUnmade) {
    make_state().options.keep_going = true;
    file("a.obj", OLD);
    file("a.c", NEWER);
    rule("a.obj", {"bad.obj", "a.c"});
    file("bad.obj", OLDER);
    // The failure is planted before the walk. `bad.obj` is older than `a.obj`, so its date plays
    // no part, while the newer `a.c` would normally force a remake.
    rule("bad.obj")->state |= TS_FAILED;
    rule("prog.exe", {"a.obj"});
    add_goal("prog.exe");
    ::testing::internal::CaptureStderr();
    make_goals();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "KIVO MAKE: `a.obj' unmade because of prerequisite errors (warning).\n"
              "KIVO MAKE: `prog.exe' unmade because of prerequisite errors (warning).\n");
    EXPECT_EQ(get("a.obj")->time, OLD);
    EXPECT_TRUE(get("prog.exe")->state & TS_FAILED);
}

TEST_F(WalkTest, UpToDateGoalIsReported) {
    file("a.obj", OLD);
    file("a.c", OLDER);
    rule("a.obj", {"a.c"});
    add_goal("a.obj");
    ::testing::internal::CaptureStderr();
    make_goals();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "`a.obj' is up to date.\n");
}

TEST_F(WalkTest, DynamicMacrosAreRestored) {
    // Values are set up as if another target were already being made, so the test can see whether
    // the walk puts them back. The member prerequisite brings library handling into the same
    // check.
    Macro* at = macro_define("@", std::string("outer"), MF_DYNAMIC | MF_HIDDEN, PREC_INTERNAL);
    Macro* newer = macro_define("?", std::nullopt, MF_NEWER | MF_DYNAMIC | MF_HIDDEN, PREC_INTERNAL);
    Target* outer = ensure_target("outer");
    newer->target = outer;
    fs.add("lib.lib", OLD, testing::LibraryImage({{"x", std::nullopt}}).bytes);
    file("a.obj", OLD);
    rule("all", {"a.obj", "lib.lib(x.obj)"});
    walk("all");
    EXPECT_EQ(at->value, "outer");
    EXPECT_EQ(newer->target, outer);
    EXPECT_FALSE(macro_find("%")->value);
    EXPECT_FALSE(macro_find("<")->value);
}

TEST_F(WalkTest, MemberTimesDecide) {
    for (auto [member, expect] :
         {std::pair{"lib.lib(new.obj)", true}, {"lib.lib(old.obj)", false}, {"lib.lib(plain.obj)", false}}) {
        fresh_run();
        file("prog.exe", OLD);
        // The library file is at 4, older than `prog.exe` at 6, so only a member's own time can
        // cause a remake: `new` at 8 does, `old` at 4 does not, and `plain`, which has no time,
        // does not either.
        fs.add("lib.lib", OLDER,
               testing::LibraryImage({{"new", NEWER}, {"old", OLDER}, {"plain", std::nullopt}}).bytes);
        rule("prog.exe", {member});
        walk("prog.exe");
        EXPECT_EQ(remade(get("prog.exe")), expect) << member;
        EXPECT_EQ(get(member)->file_name(), member);
    }
}

TEST_F(WalkTest, TraceShowsEntryAndExit) {
    make_state().options.debug_trace = true;
    make_state().options.touch_only = true;
    file("prog.exe", OLD);
    // 3:05:36 is 90 seconds after OLD (3:04:06), which gives the `1:30` in the trace.
    file("main.obj", dos_time(2020, 1, 2, 3, 5, 36));
    rule("prog.exe", {"main.obj"});
    ensure_target("main.obj");
    auto [out, err] = walk("prog.exe");
    // Names are padded to column 36 with the indent included: 8 + 28 for the goal, 4 + 8 + 24 for
    // its prerequisite. Each target is printed on entry and again on exit, with the touch in
    // between.
    std::string pad28(28, ' '), pad24(24, ' ');
    EXPECT_EQ(out, "prog.exe" + pad28 + "\n" + "    main.obj" + pad24 + "NEWER than prog.exe     by     1:30\n" +
                       "    main.obj" + pad24 + "NEWER than prog.exe     by     1:30\n" + "touch(prog.exe)\n" +
                       "prog.exe" + pad28 + "\n");
    EXPECT_EQ(trace_indent(), 0);
}

TEST_F(WalkTest, LongChainDoesNotExhaustTheStack) {
    // Each target depends on the next, so the walk goes 100000 levels deep; a walk using one call
    // frame per level would risk running out of stack. All files have the same time, so nothing is
    // remade and the goal's own time comes back.
    const int count = 100000;
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("t" + std::to_string(i));
    for (int i = 0; i < count; ++i) {
        Target* t = define_target(names[static_cast<size_t>(i)], RuleColons::single);
        if (i + 1 < count) add_prereq(t, names[static_cast<size_t>(i) + 1]);
        fs.add(names[static_cast<size_t>(i)], OLD);
    }
    EXPECT_EQ(update_target(get("t0"), nullptr), OLD);
    EXPECT_FALSE(make_state().made_something);
}

}  // namespace
}  // namespace kivo
