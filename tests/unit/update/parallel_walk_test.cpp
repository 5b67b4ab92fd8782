/*
 * Checks the order in which the parallel walk starts and ends jobs, without running a command.
 * Tests build a target graph with rule, then start the walk through update_target or update_goals;
 * the walk calls the fake runner, which records each event in its log. A started job stays in
 * flight until the walk calls wait, and each wait ends just one, so the log follows from the graph
 * and the job count and can be compared exactly. State is shared through the fixture:
 * parallel_state points at its runner, and a test that goes through several cases has to reset
 * both the run and the runner.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "make/core/targets.h"
#include "make/driver/startup.h"
#include "make/update/dirsearch.h"
#include "make/update/parallel.h"
#include "make/update/scheduler.h"
#include "make/update/walk.h"
#include "platform/jobserver.h"
#include "shared/location.h"
#include "shared/macros.h"
#include "shared/settings.h"
#include "support/fresh_run.h"
#include "support/memory_file_system.h"
#include "support/test_host.h"

namespace kivo {
namespace {

using testing::MemoryFileSystem;
using testing::ProcessExit;

// Runs no command: it notes when jobs start and end, ends them when the
// scheduler waits (the oldest first, or the newest first), and answers
// what the test chose for each target.
class FakeJobRunner final : public JobRunner {
public:
    std::vector<std::string> log;  // "start x", "end x", "here x"
    // The largest size running ever had; jobs run through run_here don't count.
    std::size_t most_at_once = 0;
    bool newest_first = false;
    // The result carries ends_make = 2, which walk_to_exit then sees as the exit code.
    std::set<std::string> ending_make;  // their job fails without -k
    std::set<std::string> failing;      // their job fails under -k
    // Called before the job counts as running, for tests that check the state at that moment or
    // act as the command would.
    std::function<void(Target*)> on_start;

    // Only records the job as running; its result is worked out when wait ends it.
    std::optional<JobId> start(Target* target) override {
        log.push_back("start " + target->name);
        if (on_start) on_start(target);
        running.emplace_back(next_id, target);
        most_at_once = std::max(most_at_once, running.size());
        return next_id++;
    }
    // Runs to its end within the call, so the log gets one "here" line in place of a start and an
    // end.
    JobResult run_here(Target* target) override {
        log.push_back("here " + target->name);
        EXPECT_TRUE(running.empty()) << target->name << " ran here beside other jobs";
        if (on_start) on_start(target);
        return result_for(target);
    }
    // Ends one job per call, even when several are running, so that the walk has to react to each
    // end separately. With nothing running it returns an empty list.
    std::vector<std::pair<JobId, JobResult>> wait(const Jobserver*) override {
        if (running.empty()) return {};
        auto job = newest_first ? running.end() - 1 : running.begin();
        // The result is taken and the name logged before the erase, which makes the iterator
        // invalid.
        std::pair<JobId, JobResult> ended{job->first, result_for(job->second)};
        log.push_back("end " + job->second->name);
        running.erase(job);
        return {ended};
    }
    void interrupt(JobId) override {}

    bool ended(const std::string& name) const {
        return std::find(log.begin(), log.end(), "end " + name) != log.end() ||
               std::find(log.begin(), log.end(), "here " + name) != log.end();
    }
    // An entry that isn't in the log gives log.size(), so it sorts after everything that did
    // happen.
    std::size_t position(const std::string& entry) const {
        return static_cast<std::size_t>(std::find(log.begin(), log.end(), entry) - log.begin());
    }

    // In start order, so the front is the oldest job and the back the newest.
    std::vector<std::pair<JobId, Target*>> running;

private:
    // A failing target reports nothing made. The two sets are independent: one sets ends_make, the
    // other failed.
    JobResult result_for(Target* target) const {
        JobResult result;
        result.made = 1;
        if (ending_make.count(target->name.str())) result.ends_make = 2;
        if (failing.count(target->name.str())) {
            result.made = 0;
            result.failed = true;
        }
        return result;
    }
    JobId next_id = 1;
};

class ParallelWalkTest : public ::testing::Test {
protected:
    void SetUp() override { fresh_run(); }
    // A new run with four jobs and an empty disk, for the test or a case.
    void fresh_run() {
        run.fresh();
        fs.files.clear();
        use_jobs(4);
    }

    // Sets the limit and attaches the runner. The old pool is dropped first, so without with_pool
    // the walk has a job limit but no token pool.
    void use_jobs(unsigned jobs, bool with_pool = false) {
        ParallelState& state = parallel_state();
        state.pool.reset();
        state.jobs = jobs;
        state.runner = &runner;
        if (with_pool) state.pool = Jobserver::create(jobs);
    }

    // Defines a target with its prerequisites in order. ".WAIT" adds no link; it marks the next
    // one, and the mark stays in the fixture until a link takes it, so another prerequisite has to
    // follow. A null command leaves the target without commands.
    Target* rule(const char* name, std::initializer_list<const char*> prereqs = {}, const char* command = "build",
                 RuleColons colons = RuleColons::single) {
        Target* t = define_target(name, colons);
        for (const char* p : prereqs) {
            if (std::string_view(p) == ".WAIT") {
                wait_next = true;
                continue;
            }
            PrereqLink* link = add_prereq(t, p);
            link->wait_before = wait_next;
            wait_next = false;
        }
        if (command) t->commands = new_shell_line("makefile", 1, command);
        return t;
    }

    // Every job checks, when it starts, that its prerequisites have ended.
    void check_prerequisites_first() {
        // Lives in the runner, so assigning a new FakeJobRunner removes the check; call this after
        // such a reset.
        runner.on_start = [this](Target* t) {
            for (PrereqLink* l = t->prereqs; l; l = l->next) {
                // A prerequisite without commands never gets a job, so the log would have no end
                // for it.
                if (l->target->commands) {
                    EXPECT_TRUE(runner.ended(l->target->name.str()))
                        << t->name << " started before " << l->target->name;
                }
            }
        };
    }

    bool ran_alone(std::initializer_list<const char*> lines);

    // Gives the code make would have exited with, or -1 when the walk returns normally.
    int walk_to_exit(const char* goal) {
        try {
            update_target(ensure_target(goal), nullptr);
        } catch (const ProcessExit& e) {
            return e.code;
        }
        return -1;
    }

    testing::FreshRun<MakeRun> run;
    MemoryFileSystem fs;
    FakeJobRunner runner;
    // Turns an exit of make into a ProcessExit exception, which walk_to_exit catches.
    testing::ScopedExitTrap exit_trap;
    bool wait_next = false;
};

TEST_F(ParallelWalkTest, ADiamondStartsEveryTargetAfterItsPrerequisitesWhateverOrderJobsEnd) {
    // The jobs end in both orders, since a walk that relied on the oldest job ending first would
    // pass only one round.
    for (bool newest_first : {false, true}) {
        fresh_run();
        // Assignment keeps the runner's address, so the pointer in parallel_state stays valid
        // while the log and hooks start empty.
        runner = FakeJobRunner{};
        runner.newest_first = newest_first;
        check_prerequisites_first();
        rule("top", {"left", "right"});
        rule("left", {"base", "leaf"});
        rule("right", {"base"});
        rule("base");
        rule("leaf");
        update_target(find_target("top"), nullptr);
        // left and right both need base, but it is made once.
        EXPECT_EQ(std::count(runner.log.begin(), runner.log.end(), "start base"), 1);
        EXPECT_EQ(runner.log.back(), "end top");
        // Five targets, each with a start and an end.
        EXPECT_EQ(runner.log.size(), 10u);
        // base and leaf were both in flight before either ended.
        EXPECT_LT(runner.position("start leaf"), runner.position("end base"));
        EXPECT_TRUE(make_state().made_something);
    }
}

TEST_F(ParallelWalkTest, ThePoolCapsTheJobsAndGetsEveryTokenBack) {
    // Three jobs against six independent targets, so the cap is reached and then has to hold.
    use_jobs(3, true);
    rule("all", {"a", "b", "c", "d", "e", "f"});
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) rule(name);
    update_target(find_target("all"), nullptr);
    EXPECT_EQ(runner.most_at_once, 3u);
    Jobserver& pool = *parallel_state().pool;
    EXPECT_EQ(pool.held(), 0u);
    // Three jobs are one that needs no token and two that take one each, so two takes succeed and
    // the third fails.
    EXPECT_TRUE(pool.try_take());
    EXPECT_TRUE(pool.try_take());
    EXPECT_FALSE(pool.try_take());
}

TEST_F(ParallelWalkTest, JobsThatMustRunAloneWaitForTheOthersAndNothingStartsBesideThem) {
    rule("all", {"a", "s", "b", "n", "c"});
    rule("a");
    // A %set line changes make's own macros, so it has to run inside make.
    rule("s", {}, "%set X=1");
    rule("b");
    // n has an ordinary command; only the attribute keeps it from running beside others.
    rule("n")->attr_on |= ATTR_NOTPARALLEL;
    rule("c");
    update_target(find_target("all"), nullptr);
    // a has to end before s runs, and b may start only after s. In the same way b ends before n,
    // and c waits for n.
    EXPECT_EQ(runner.log, (std::vector<std::string>{"start a", "end a", "here s", "start b", "end b", "here n",
                                                    "start c", "end c", "start all", "end all"}));
}

// Whether the one job of `t`, with these command lines, ran in make alone.
bool ParallelWalkTest::ran_alone(std::initializer_list<const char*> lines) {
    Target* t = rule("t", {}, nullptr);
    // Appends through a pointer to the last next field, so the lines keep their order and the
    // first one needs no special case.
    ShellLine** tail = &t->commands;
    for (const char* line : lines) {
        *tail = new_shell_line("makefile", 1, line);
        tail = &(*tail)->next;
    }
    // Empties the log, so its first entry can only come from t or something t causes.
    runner = FakeJobRunner{};
    update_target(t, nullptr);
    EXPECT_TRUE(runner.ended("t"));
    return !runner.log.empty() && runner.log.front() == "here t";
}

TEST_F(ParallelWalkTest, LinesThatOnlyTheirExpansionShowsMustRunAloneAreSeen) {
    struct Case {
        std::initializer_list<const char*> lines;
        bool alone;
    };
    // In the macro cases the text as written does not show the ^, * or % directive; it appears
    // once the macros defined in the loop below are expanded.
    const Case cases[] = {
        {{"$(CC) -c $@"}, false},
        {{"$(OVER)prog"}, true},
        {{"-$(MISER)prog"}, true},
        {{"$(EMPTY) ^prog"}, true},
        {{"$(SET) X=1"}, true},
        {{"@$(SETENV) X=1"}, true},
        {{"$(DO) replacing"}, true},  // its own line gives ^
        {{"%do binding P=^"}, true},  // ^ from the macro %do sets
        {{"%do binding P=x"}, false},
        {{".c.obj"}, true},                            // the rule's line gives ^
        {{"$(BROKEN"}, true},                          // would stop make: as without -j
        {{"!foreach v ^a b", "$(v)x", "!end"}, true},  // the loop variable is not known yet
        {{"!foreach v a b", "prog $(v)", "!end"}, false},
        {{"!foreach v ^a b", "%do looping", "!end"}, true},  // the variable in a list it calls
        {{"%do d0"}, true},                                  // calls branching at every level: looked at only so far
    };
    for (const Case& c : cases) {
        // Every case defines the same targets and macros again, so each needs a new run.
        fresh_run();
        for (auto [name, value] : {std::pair{"CC", "gcc"},
                                   {"OVER", "^"},
                                   {"MISER", "*"},
                                   {"EMPTY", ""},
                                   {"SET", "%set"},
                                   {"SETENV", "%setenv"},
                                   {"DO", "%do"}})
            macro_define(name, std::string(value), MF_NONE, PREC_MAKEFILE);
        // These rules are reached through %do or .c.obj, so the check has to follow the call and
        // expand the called lines too. binding and looping use P and v, which only the calling
        // lines set.
        rule("replacing", {}, "$(OVER)prog");
        rule("binding", {}, "$(P)prog");
        rule(".c.obj", {}, "$(OVER)cl $<");
        rule("looping", {}, "$(v)prog");
        // d0 to d19 each call the next one four times, so following every call would mean about
        // 4^20, or a million million, visits. The check has to give up early, and then the job
        // counts as one that runs alone.
        for (int i = 0; i < 20; ++i) {
            std::string call = "%do d" + std::to_string(i + 1);
            Target* d = rule(("d" + std::to_string(i)).c_str(), {}, nullptr);
            for (int k = 0; k < 4; ++k) {
                ShellLine* line = new_shell_line("makefile", 1, call);
                // Puts each line at the front; the four are identical, so their order doesn't
                // matter.
                line->next = d->commands;
                d->commands = line;
            }
        }
        EXPECT_EQ(ran_alone(c.lines), c.alone) << *c.lines.begin();
    }
}

TEST_F(ParallelWalkTest, AJobIsJudgedByTheMacrosOfTheJobsThatRanInMakeBeforeIt) {
    // s sets OVER as it runs: p, started before, runs beside others; a,
    // next after s, now replaces make and runs alone.
    runner.on_start = [](Target* t) {
        // The fake runner executes nothing, so this hook does what the command of s would have
        // done.
        if (t->name == "s") macro_define("OVER", std::string("^"), MF_NONE, PREC_SET);
    };
    rule("all", {"p", "s", "a"});
    rule("p", {}, "$(OVER)prog");
    rule("s", {}, "%set OVER=^");
    rule("a", {}, "$(OVER)prog");
    update_target(find_target("all"), nullptr);
    // p and a have the same command, yet p is started as a job and a runs here. A decision made
    // for all three before the walk would treat p and a alike.
    EXPECT_EQ(runner.log, (std::vector<std::string>{"start p", "end p", "here s", "here a", "start all", "end all"}));
}

TEST_F(ParallelWalkTest, AMarkerNamedByTheMakefileMakesOnlyBatchJobsRunAlone) {
    struct Case {
        const char* line;
        bool alone;
    };
    const Case cases[] = {
        {"prog arg", false},
        {"echo hello", false},
        {"type list | sort", true},
        {"(cd sub; prog)", true},
        {"prog a & prog b", true},
        {"dir", true},
        {"-type list | sort", false},  // ignored: the interpreter
                                       // runs it without a batch file
        {"$(PIPE)", true},
        {"%do piped", true},
    };
    // The same lines are tried without the macro first, where none may run alone; this shows that
    // MAKE_ERR makes the difference and not the line itself.
    for (bool named : {false, true}) {
        for (const Case& c : cases) {
            fresh_run();
            if (named) macro_define("MAKE_ERR", std::string("marker.err"), MF_NONE, PREC_MAKEFILE);
            macro_define("PIPE", std::string("type list | sort"), MF_NONE, PREC_MAKEFILE);
            // Lets the last case reach the batch line through %do.
            rule("piped", {}, "type list | sort");
            EXPECT_EQ(ran_alone({c.line}), named && c.alone) << c.line << (named ? " with MAKE_ERR" : "");
        }
    }
}

// Goals by name; notes each one reported, with whether its walk made something.
class RecordedGoals final : public GoalList {
public:
    explicit RecordedGoals(std::vector<std::string> names) : names_(std::move(names)) {}
    Target* goal(std::size_t index) const override {
        // A null target past the last name tells the walk that there are no more goals.
        return index < names_.size() ? ensure_target(names_[index]) : nullptr;
    }
    void made(std::size_t index, bool made_something) const override {
        reports.push_back(names_[index] + (made_something ? " made" : " up to date"));
    }
    // Mutable because made is const in the interface but has to record its calls.
    mutable std::vector<std::string> reports;

private:
    std::vector<std::string> names_;
};

TEST_F(ParallelWalkTest, JobsOfLaterGoalsRunBesideEarlierOnesAndGoalsAreReportedInOrder) {
    runner.newest_first = true;  // the second goal's job ends first
    rule("one", {}, "build");
    rule("two", {}, "build");
    // The repeated "one" is already made when its turn comes, so it starts no job and is reported
    // as up to date.
    RecordedGoals goals({"one", "two", "one"});
    ASSERT_TRUE(update_goals(goals));
    EXPECT_EQ(runner.log, (std::vector<std::string>{"start one", "start two", "end two", "end one"}));
    // two ends first, but its report is held back until one has been reported.
    EXPECT_EQ(goals.reports, (std::vector<std::string>{"one made", "two made", "one up to date"}));
}

TEST_F(ParallelWalkTest, ALaterGoalBeginsOnlyWhenTheEarlierOnesHaveMetEveryTargetTheyWill) {
    // Without -j, first makes s after the .WAIT; s as the second goal is
    // then up to date. Its walk must not take s first while first waits.
    rule("first", {"a", ".WAIT", "s"});
    rule("a");
    rule("s");
    rule("other");
    RecordedGoals goals({"first", "s", "other"});
    ASSERT_TRUE(update_goals(goals));
    // s is started once, for the first goal; started for the second, it would be reported there as
    // made.
    EXPECT_EQ(std::count(runner.log.begin(), runner.log.end(), "start s"), 1);
    EXPECT_LT(runner.position("start s"), runner.position("start other"));
    EXPECT_LT(runner.position("start other"), runner.position("end first"));  // the third beside the first
    EXPECT_EQ(goals.reports, (std::vector<std::string>{"first made", "s up to date", "other made"}));
}

TEST_F(ParallelWalkTest, TraceLinesAreIndentedByTheDepthOfTheirOwnTargetWhileFramesTakeTurns) {
    make_state().options.debug_trace = true;
    rule("top", {"left", "right"});
    rule("left", {"base"});
    rule("right", {"base"});
    rule("base");
    ::testing::internal::CaptureStdout();
    update_target(find_target("top"), nullptr);
    std::istringstream trace(::testing::internal::GetCapturedStdout());
    // base is at 2 under either parent. The depth has to belong to the target, since a depth
    // shared by the whole walk would be wrong once another branch takes its turn.
    const std::map<std::string, std::size_t> depth{{"top", 0}, {"left", 1}, {"right", 1}, {"base", 2}};
    std::vector<std::string> notes;
    for (std::string line; std::getline(trace, line);) {
        // A trace line is the indent, the target's name and a note; the name is read as one word
        // and the rest of the line is the note.
        std::size_t indent = line.find_first_not_of(' ');
        std::istringstream words(line);
        std::string name, note;
        words >> name;
        std::getline(words >> std::ws, note);
        ASSERT_TRUE(depth.count(name)) << line;
        EXPECT_EQ(indent, 4 * depth.at(name)) << line;
        // Other notes are checked for their indent only; these two show the order in which targets
        // are started and resumed.
        if (note == "being made" || note == "taken up again") notes.push_back(name + " " + note);
    }
    // right meets base while base is made for left; both go on once it is.
    EXPECT_EQ(notes, (std::vector<std::string>{"base being made", "left taken up again", "right taken up again",
                                               "top taken up again"}));
}

TEST_F(ParallelWalkTest, AFailureWithoutKeepGoingStartsNothingMoreAndWaitsForTheRunningJobs) {
    // With two jobs, bad and slow fill both places and later has to wait; with four it would have
    // started before bad could fail.
    use_jobs(2);
    runner.ending_make = {"bad"};
    rule("all", {"bad", "slow", "later"});
    rule("bad");
    rule("slow");
    rule("later");
    // The code comes from ends_make. slow still gets its "end" line, because make waits for
    // running jobs before it exits.
    EXPECT_EQ(walk_to_exit("all"), 2);
    EXPECT_EQ(runner.log, (std::vector<std::string>{"start bad", "start slow", "end bad", "end slow"}));
}

TEST_F(ParallelWalkTest, UnderKeepGoingOnlyWhatDependsOnTheFailureIsLeftUnmade) {
    make_state().options.keep_going = true;
    // Uses failing rather than ending_make, so the job reports failure without asking make to
    // stop.
    runner.failing = {"bad"};
    rule("all", {"uses_bad", "other"});
    rule("uses_bad", {"bad", "other"});
    rule("bad");
    rule("other");
    ::testing::internal::CaptureStderr();
    update_target(find_target("all"), nullptr);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("`uses_bad' unmade because of prerequisite errors"), std::string::npos) << err;
    // other is needed by uses_bad as well as by all, but doesn't depend on bad, so it is still
    // made.
    EXPECT_TRUE(runner.ended("other"));
    EXPECT_FALSE(runner.ended("uses_bad"));
    EXPECT_FALSE(runner.ended("all"));
    // The failure passes up from bad through uses_bad to all, which gets no job either.
    EXPECT_TRUE(find_target("all")->state & TS_FAILED);
}

TEST_F(ParallelWalkTest, WaitAndDoubleColonRecordsKeepTheirOrder) {
    check_prerequisites_first();
    // all has no commands, so it never appears in the log; only its prerequisites do.
    rule("all", {"a", "b", ".WAIT", "c"}, nullptr);
    rule("a");
    rule("b");
    rule("c");
    Target* first = rule("x", {"a"}, "first", RuleColons::double_colon);
    rule("x", {"c"}, "second", RuleColons::double_colon);
    // Both rules for x must be kept as separate linked records, or the order checked below would
    // mean nothing.
    ASSERT_TRUE(first->next_colon);
    update_target(find_target("all"), nullptr);
    EXPECT_LT(runner.position("end a"), runner.position("start c"));
    EXPECT_LT(runner.position("end b"), runner.position("start c"));
    EXPECT_LT(runner.position("start b"), runner.position("end a"));  // a and b at once

    // The second record of x starts only when the first has ended.
    runner = FakeJobRunner{};
    update_target(find_target("x"), nullptr);
    // a and c were made by the walk above, so only the two records of x run. They are strictly one
    // after the other, although four jobs are allowed.
    EXPECT_EQ(runner.log, (std::vector<std::string>{"start x", "end x", "start x", "end x"}));
}

TEST_F(ParallelWalkTest, ACycleEndsLikeTheSequentialWalk) {
    // a -> b -> a, with b also waiting for a job: the walk must not hang.
    rule("a", {"b"});
    rule("b", {"slow", "a"});
    rule("slow");
    update_target(find_target("a"), nullptr);
    // a needs b and b needs a, so both can end only if the walk doesn't wait on the link that
    // closes the cycle.
    EXPECT_TRUE(runner.ended("a"));
    EXPECT_TRUE(runner.ended("b"));
}

}  // namespace
}  // namespace kivo
