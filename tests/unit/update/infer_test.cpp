#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "make/core/messages.h"
#include "make/core/targets.h"
#include "make/reader/suffixes.h"
#include "make/update/dirsearch.h"
#include "make/update/infer.h"
#include "shared/macros.h"
#include "shared/settings.h"
#include "support/fresh_run.h"
#include "support/memory_file_system.h"

namespace kivo {
namespace {

using testing::dos_time;
using testing::MemoryFileSystem;

const FileTime SOME_TIME = dos_time(2020, 1, 2, 3, 4, 6);

class InferTest : public ::testing::Test {
protected:
    void SetUp() override { fresh_run(); }
    // A new run with the usual suffixes and rules and an empty disk, for
    // the test or one of its cases.
    void fresh_run() {
        run.fresh();
        memory.files.clear();
        memory.status_calls = 0;
        suffix_list().entries = {".lib", ".exe", ".obj", ".c", ".asm"};
        rule(".c.obj");
        rule(".asm.obj");
        rule(".obj.exe");
        rule(".obj.lib");
        rule(".obj.c");  // its from-suffix stands before its to-suffix
    }

    Target* rule(const char* name, std::initializer_list<const char*> prereqs = {}, bool commands = true) {
        Target* t = define_target(name, RuleColons::single);
        for (const char* p : prereqs) add_prereq(t, p);
        if (commands) t->commands = new_shell_line("makefile", 1, std::string("make ") + name);
        return t;
    }
    Target* get(const char* name) { return find_target(name); }
    void file(const char* name) { memory.add(name, SOME_TIME); }

    static std::vector<std::string> prereq_names(const Target* t) {
        std::vector<std::string> names;
        for (PrereqLink* l = t->prereqs; l; l = l->next) names.push_back(l->target->name.str());
        return names;
    }
    static std::string name_of(const Target* t) { return t ? t->name.str() : "(none)"; }

    // The search for `name` with -d on; its trace.
    std::string traced(const char* name) {
        make_state().options.debug_trace = true;
        ::testing::internal::CaptureStdout();
        find_implicit_prereq(ensure_target(name));
        return ::testing::internal::GetCapturedStdout();
    }

    testing::FreshRun<MakeRun> run;
    MemoryFileSystem memory;
};

TEST_F(InferTest, DirectRulesFollowTheSuffixList) {
    struct Case {
        const char* target;
        std::vector<const char*> files;
        const char* prereq;  // "(none)" when nothing is found
        bool suffixed;
        const char* rule;  // lent commands, or null
    } cases[] = {
        {"x.obj", {"x.c"}, "x.c", true, ".c.obj"},
        {"x.obj", {"x.asm"}, "x.asm", true, ".asm.obj"},
        {"x.obj", {"x.asm", "x.c"}, "x.c", true, ".c.obj"},  // list order
        {"x.obj", {}, "(none)", true, nullptr},
        {"x.txt", {"x.c"}, "(none)", false, nullptr},  // suffix not in the list
        {"makefile", {"makefile.c"}, "(none)", false, nullptr},
        {"x.c", {"x.obj"}, "(none)", true, nullptr},    // .obj.c points the wrong way
        {"src/x.obj", {"x.c"}, "x.c", true, ".c.obj"},  // the stem is the last component
        {"a.b\\x.obj", {"x.c"}, "x.c", true, ".c.obj"},
        {"X.OBJ", {"X.c"}, "X.c", true, ".c.obj"},  // suffixes compare as names do
    };
    for (const Case& c : cases) {
        fresh_run();
        for (const char* f : c.files) file(f);
        Target* t = ensure_target(c.target);
        Target* found = find_implicit_prereq(t);
        SCOPED_TRACE(c.target);
        EXPECT_EQ(name_of(found), c.prereq);
        EXPECT_EQ((t->state & TS_SUFFIXED) != 0, c.suffixed);
        EXPECT_EQ(t->commands, c.rule ? get(c.rule)->commands : nullptr);
        if (found) {
            EXPECT_EQ(prereq_names(t), std::vector<std::string>{c.prereq});
            EXPECT_FALSE(found->attr_on & (ATTR_EXPLICIT | ATTR_CHAINED));
        } else {
            EXPECT_EQ(t->prereqs, nullptr);
        }
    }
}

TEST_F(InferTest, OnlyRulesWithCommandsAndTheListCount) {
    // A rule mentioned without commands is no rule.
    get(".c.obj")->commands = nullptr;
    file("x.c");
    file("x.asm");
    EXPECT_EQ(name_of(find_implicit_prereq(ensure_target("x.obj"))), "x.asm");

    // A list emptied and refilled holds only the new suffixes, in order.
    fresh_run();
    file("x.c");
    file("x.asm");
    suffix_list().entries = {".obj", ".asm", ".c"};
    EXPECT_EQ(name_of(find_implicit_prereq(ensure_target("x.obj"))), "x.asm");

    // An empty list (-r) finds nothing and does not mark the target.
    fresh_run();
    file("x.c");
    suffix_list().entries.clear();
    Target* t = ensure_target("x.obj");
    EXPECT_EQ(find_implicit_prereq(t), nullptr);
    EXPECT_FALSE(t->state & TS_SUFFIXED);
}

TEST_F(InferTest, ChainsThroughAnIntermediate) {
    file("prog.c");
    Target* exe = define_target("prog.exe", RuleColons::single);
    Target* obj = find_implicit_prereq(exe);
    ASSERT_EQ(name_of(obj), "prog.obj");
    EXPECT_TRUE(obj->attr_on & ATTR_CHAINED);
    EXPECT_EQ(prereq_names(exe), std::vector<std::string>{"prog.obj"});
    EXPECT_EQ(prereq_names(obj), std::vector<std::string>{"prog.c"});
    EXPECT_EQ(exe->commands, get(".obj.exe")->commands);
    EXPECT_EQ(obj->commands, nullptr);

    // Walked in its turn, the intermediate finds its source among its
    // prerequisites and borrows the rule to its own suffix.
    Target* c = find_implicit_prereq(obj);
    ASSERT_EQ(name_of(c), "prog.c");
    EXPECT_TRUE(c->attr_on & ATTR_EXPLICIT);
    EXPECT_EQ(prereq_names(obj), std::vector<std::string>{"prog.c"});
    EXPECT_EQ(obj->commands, get(".c.obj")->commands);
}

TEST_F(InferTest, DirectRulesComeBeforeChains) {
    rule(".c.exe");
    file("prog.c");
    Target* exe = ensure_target("prog.exe");
    EXPECT_EQ(name_of(find_implicit_prereq(exe)), "prog.c");
    EXPECT_EQ(exe->commands, get(".c.exe")->commands);
    EXPECT_EQ(get("prog.obj"), nullptr);

    // An existing intermediate file is a direct candidate.
    fresh_run();
    file("prog.c");
    file("prog.obj");
    Target* obj = find_implicit_prereq(ensure_target("prog.exe"));
    ASSERT_EQ(name_of(obj), "prog.obj");
    EXPECT_FALSE(obj->attr_on & ATTR_CHAINED);
}

TEST_F(InferTest, AttributesStopTheSearch) {
    struct Case {
        const char* what;
        std::uint16_t off;     // the target's .NO words
        std::uint16_t global;  // global_attributes
        bool suffixed;
    } cases[] = {
        {".NOCHAIN", ATTR_CHAIN, ATTR_CHAIN | ATTR_IMPLICIT, true},
        {"global .NOCHAIN", 0, ATTR_IMPLICIT, true},
        {".NOIMPLICIT", ATTR_IMPLICIT, ATTR_CHAIN | ATTR_IMPLICIT, false},
        {"global .NOIMPLICIT", 0, ATTR_CHAIN, false},
    };
    for (const Case& c : cases) {
        fresh_run();
        file("prog.c");
        target_table().global_attributes = c.global;
        Target* exe = define_target("prog.exe", RuleColons::single);
        exe->attr_off = c.off;
        SCOPED_TRACE(c.what);
        EXPECT_EQ(find_implicit_prereq(exe), nullptr);
        EXPECT_EQ((exe->state & TS_SUFFIXED) != 0, c.suffixed);
        EXPECT_EQ(get("prog.obj"), nullptr);
        EXPECT_EQ(exe->commands, nullptr);
    }
    // Without CHAIN a direct rule still applies.
    fresh_run();
    file("x.c");
    Target* obj = define_target("x.obj", RuleColons::single);
    obj->attr_off = ATTR_CHAIN;
    EXPECT_EQ(name_of(find_implicit_prereq(obj)), "x.c");
}

TEST_F(InferTest, ListedPrerequisitesAreNotAddedAgain) {
    file("x.c");
    Target* obj = rule("x.obj", {"x.h", "x.c"}, false);
    Target* c = find_implicit_prereq(obj);
    ASSERT_EQ(name_of(c), "x.c");
    EXPECT_TRUE(c->attr_on & ATTR_EXPLICIT);
    EXPECT_EQ(prereq_names(obj), (std::vector<std::string>{"x.h", "x.c"}));
    EXPECT_EQ(obj->commands, get(".c.obj")->commands);

    // A listed candidate passed over carries no mark that a later search
    // could mistake for its own.
    fresh_run();
    file("x.asm");
    obj = rule("x.obj", {"x.c"}, false);
    EXPECT_EQ(name_of(find_implicit_prereq(obj)), "x.asm");
    EXPECT_FALSE(get("x.c")->attr_on & ATTR_EXPLICIT);
    EXPECT_FALSE(get("x.asm")->attr_on & ATTR_EXPLICIT);
    EXPECT_EQ(prereq_names(obj), (std::vector<std::string>{"x.c", "x.asm"}));

    // A listed intermediate becomes the chain's intermediate.
    fresh_run();
    file("prog.c");
    Target* exe = rule("prog.exe", {"prog.obj"}, false);
    Target* obj2 = find_implicit_prereq(exe);
    ASSERT_EQ(name_of(obj2), "prog.obj");
    EXPECT_TRUE(obj2->attr_on & ATTR_CHAINED);
    EXPECT_TRUE(obj2->attr_on & ATTR_EXPLICIT);
    EXPECT_EQ(prereq_names(exe), std::vector<std::string>{"prog.obj"});
    EXPECT_EQ(exe->commands, get(".obj.exe")->commands);

    // A listed source two steps away still goes through the intermediate,
    // so the target is linked, not compiled.
    fresh_run();
    file("prog.c");
    exe = rule("prog.exe", {"prog.c"}, false);
    Target* via = find_implicit_prereq(exe);
    ASSERT_EQ(name_of(via), "prog.obj");
    EXPECT_TRUE(via->attr_on & ATTR_CHAINED);
    EXPECT_FALSE(via->attr_on & ATTR_EXPLICIT);
    EXPECT_FALSE(get("prog.c")->attr_on & ATTR_EXPLICIT);
    EXPECT_EQ(prereq_names(exe), (std::vector<std::string>{"prog.c", "prog.obj"}));
    EXPECT_EQ(prereq_names(via), std::vector<std::string>{"prog.c"});
    EXPECT_EQ(exe->commands, get(".obj.exe")->commands);
}

TEST_F(InferTest, CandidatesWithTheirOwnCommands) {
    // Nothing to make it from: its own commands make it.
    Target* own = rule("x.obj", {}, true);
    Target* exe = ensure_target("x.exe");
    EXPECT_EQ(find_implicit_prereq(exe), own);
    EXPECT_FALSE(own->attr_on & ATTR_CHAINED);
    EXPECT_EQ(exe->commands, get(".obj.exe")->commands);

    // It lists the source the rules would use: taken as it stands.
    fresh_run();
    file("x.c");
    own = rule("x.obj", {"x.c"}, true);
    EXPECT_EQ(find_implicit_prereq(ensure_target("x.exe")), own);
    EXPECT_FALSE(own->attr_on & ATTR_CHAINED);

    // A source it does not list: it becomes the intermediate of the chain.
    fresh_run();
    file("x.c");
    own = rule("x.obj", {"x.h"}, true);
    EXPECT_EQ(find_implicit_prereq(ensure_target("x.exe")), own);
    EXPECT_TRUE(own->attr_on & ATTR_CHAINED);
    EXPECT_EQ(prereq_names(own), (std::vector<std::string>{"x.h", "x.c"}));
}

TEST_F(InferTest, CommandsAndAttributesAreLentOnlyToATargetWithoutCommands) {
    Target* r = get(".c.obj");
    r->attr_on = ATTR_SILENT;
    r->attr_off = ATTR_IGNORE;
    file("a.c");
    file("b.c");
    Target* bare = define_target("a.obj", RuleColons::single);
    bare->attr_on = ATTR_PRECIOUS;
    find_implicit_prereq(bare);
    EXPECT_EQ(bare->commands, r->commands);
    EXPECT_EQ(bare->attr_on, ATTR_PRECIOUS | ATTR_SILENT);
    EXPECT_EQ(bare->attr_off, ATTR_IGNORE);

    Target* own = rule("b.obj");
    ShellLine* mine = own->commands;
    EXPECT_EQ(name_of(find_implicit_prereq(own)), "b.c");
    EXPECT_EQ(own->commands, mine);
    EXPECT_EQ(own->attr_on, 0);
}

TEST_F(InferTest, LibraryMembersUseTheMemberStemAndTheLibrarySuffix) {
    file("x.obj");
    Target* member = ensure_target("my.lib(x.obj)");
    ASSERT_TRUE(member->state & TS_MEMBER);
    EXPECT_EQ(name_of(find_implicit_prereq(member)), "x.obj");
    EXPECT_TRUE(member->state & TS_SUFFIXED);
    EXPECT_EQ(member->commands, get(".obj.lib")->commands);

    // From a source through the member's object file.
    fresh_run();
    file("x.c");
    member = ensure_target("dir/my.lib(x.obj)");
    Target* obj = find_implicit_prereq(member);
    ASSERT_EQ(name_of(obj), "x.obj");
    EXPECT_TRUE(obj->attr_on & ATTR_CHAINED);

    // The member's own suffix does not count.
    fresh_run();
    file("x.c");
    EXPECT_EQ(find_implicit_prereq(ensure_target("my.txt(x.obj)")), nullptr);
}

TEST_F(InferTest, StemsOfAnyLength) {
    std::string stem(300, 'n');
    file((stem + ".c").c_str());
    Target* found = find_implicit_prereq(ensure_target(stem + ".exe"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, stem + ".obj");
    EXPECT_EQ(prereq_names(found), std::vector<std::string>{stem + ".c"});
}

TEST_F(InferTest, EachCandidateFileIsAskedForOncePerSearch) {
    // Rules between every pair of 24 suffixes and no files: a search that
    // tried every chain would take millions of steps.
    std::vector<std::string>& list = suffix_list().entries;
    list.clear();
    for (int i = 0; i < 24; ++i) list.push_back(".s" + std::to_string(i));
    for (std::size_t to = 0; to < list.size(); ++to)
        for (std::size_t from = to + 1; from < list.size(); ++from) rule((list[from] + list[to]).c_str());
    memory.status_calls = 0;
    EXPECT_EQ(find_implicit_prereq(ensure_target("x.s0")), nullptr);
    EXPECT_EQ(memory.status_calls, 23);

    // A source at the far end is found by its direct rule.
    memory.add("y.s23", SOME_TIME);
    memory.status_calls = 0;
    EXPECT_EQ(name_of(find_implicit_prereq(ensure_target("y.s0"))), "y.s23");
    EXPECT_EQ(memory.status_calls, 23);

    // A file found once keeps its time in its record.
    memory.status_calls = 0;
    find_implicit_prereq(ensure_target("y.s22"));
    EXPECT_EQ(memory.status_calls, 0);
}

TEST_F(InferTest, Traces) {
    file("prog.c");
    EXPECT_EQ(traced("prog.exe"),
              "have rule `.obj.exe'\n"
              "have chained rule `.c.obj'\n"
              "have chained prereq `prog.c'\n");
    EXPECT_EQ(traced("prog.obj"),
              "have rule `.c.obj'\n"
              "have explicit prereq `prog.c'\n");

    fresh_run();
    file("x.asm");
    trace_indent() = 8;
    EXPECT_EQ(traced("x.obj"),
              "        have rule `.c.obj'\n"
              "        have rule `.asm.obj'\n"
              "        have implicit prereq `x.asm'\n");

    fresh_run();
    EXPECT_EQ(traced("x.exe"),
              "have rule `.obj.exe'\n"
              "have chained rule `.c.obj'\n"
              "have chained rule `.asm.obj'\n"
              "no implicit prereq\n");
    EXPECT_EQ(traced("x.txt"), "");

    // The look-ahead for a candidate with commands is not shown.
    fresh_run();
    file("x.c");
    rule("x.obj", {"x.h"});
    EXPECT_EQ(traced("x.exe"),
              "have rule `.obj.exe'\n"
              "have chained rule `.c.obj'\n"
              "have chained prereq `x.c'\n");

    // Nor a look-ahead inside a look-ahead: the outer one stays quiet.
    fresh_run();
    suffix_list().entries = {".exe", ".obj", ".c", ".y"};
    rule(".y.c");
    file("x.y");
    rule("x.obj", {"x.h"});
    rule("x.c", {"x.h"});
    EXPECT_EQ(traced("x.exe"),
              "have rule `.obj.exe'\n"
              "have chained rule `.c.obj'\n"
              "have chained rule `.y.c'\n"
              "have chained prereq `x.y'\n");
    EXPECT_TRUE(get("x.obj")->attr_on & ATTR_CHAINED);
    EXPECT_TRUE(get("x.c")->attr_on & ATTR_CHAINED);
}

}  // namespace
}  // namespace kivo
