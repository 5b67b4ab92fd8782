/*
 * Expands macro references with expand_text for ordinary text and expand_command for shell lines,
 * then checks the resulting string, the recorded warnings or the fatal message. Without an
 * expansion host a command takes a single pass. With one that reports search paths in use, the
 * first pass leaves dynamic references standing and the second fills them in, asking the host for
 * the path of each literal word. Later fixtures use the real make host, where macros such as $?
 * are computed from a target and its prerequisites.
 */
#include "shared/expand.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "make/core/make_run.h"
#include "make/core/targets.h"
#include "make/update/dirsearch.h"
#include "make/update/expansion_host.h"
#include "shared/location.h"
#include "shared/macros.h"
#include "shared/regex.h"
#include "shared/settings.h"
#include "support/fake_environment.h"
#include "support/fresh_run.h"
#include "support/printable.h"
#include "support/test_host.h"

namespace kivo {
namespace {

using ::kivo::testing::FatalReport;
using ::kivo::testing::ScopedReporter;

class ExpandTest : public ::testing::Test {
protected:
    // Some tests install a host that lives in the test body, so the global pointer must not carry
    // over into the next test.
    void TearDown() override { set_expansion_host(nullptr); }
    // The target tests need a run of make; the others ignore its parts.
    testing::FreshRun<MakeRun> run;
    // Always stores a value. Tests that need a macro without one call macro_define with
    // std::nullopt themselves.
    static void define(const char* name, const char* value, std::uint16_t flags = 0) {
        macro_define(name, std::string(value), flags, PREC_MAKEFILE);
    }
    // Returns a marker instead of an empty string when nothing was raised, so a failed comparison
    // shows plainly that the report is missing.
    std::string fatal_of(std::string_view text) {
        try {
            expand_text(text);
        } catch (const FatalReport& report) {
            return report.message;
        }
        return "<no fatal report>";
    }
    // The list is the live one and grows during a test, so counts taken from it include earlier
    // expansions.
    const std::vector<std::string>& warnings() { return reporter.recorder.warnings; }

    testing::FakeEnvironment env;
    ScopedReporter reporter;
};

struct ExpandCase {
    const char* text;
    const char* expected;
};

// Lets GoogleTest print a case by its text. It has to be in the namespace of ExpandCase to be
// found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const ExpandCase& c) {
    return os << "`" << testing::printable(c.text) << "'";
}

// Each row runs as a test of its own with a new fixture, so the macros are defined afresh for
// every row.
class ReferenceTable : public ExpandTest, public ::testing::WithParamInterface<ExpandCase> {};

TEST_P(ReferenceTable, Expands) {
    define("A", "aa");
    // The inner reference is stored as written and expanded on use, giving xaay.
    define("B", "x$(A)y");
    define("N", "1");
    // Reached through a built name: $(X$(N)) first becomes $(X1). In the same way $($(V)) becomes
    // $(A).
    define("X1", "one");
    define("V", "A");
    // Defined beside * to show that $** is read as the longer name and not as $* followed by a
    // star.
    define("**", "stars");
    define("*", "star");
    define("L", "a.c b.h c.c");
    // P and Q show where a reference ends. $(Q,S/(x)/y/) stops at the first closing parenthesis,
    // so axb is followed by the leftover /y/) as plain text. In braces the parentheses belong to
    // the pattern, and a(x)b becomes ayb.
    define("P", "a(x)b");
    define("Q", "axb");
    EXPECT_EQ(expand_text(GetParam().text), GetParam().expected);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(warnings().empty()) << warnings().front();
}

// Also covered are the quiet cases: a lone $ at the end disappears, an unknown name gives nothing
// with or without modifiers, and an empty modifier list changes nothing.
INSTANTIATE_TEST_SUITE_P(Forms, ReferenceTable,
                         ::testing::Values(ExpandCase{"plain text", "plain text"}, ExpandCase{"$$HOME $$", "$HOME $"},
                                           ExpandCase{"<$(A)> <${A}> <$A>", "<aa> <aa> <aa>"},
                                           ExpandCase{"$(B)", "xaay"}, ExpandCase{"$** $*", "stars star"},
                                           ExpandCase{"$(X$(N)) $($(V))", "one aa"},
                                           ExpandCase{"${X${N}} $(X${N})", "one one"}, ExpandCase{"end$", "end"},
                                           ExpandCase{"$(NOPE)x$(NOPE,F)", "x"}, ExpandCase{"$(A,)", "aa"},
                                           ExpandCase{"$(L:.c=.obj) $(L,.c=.obj)", "a.obj b.h c.obj a.obj b.h c.obj"},
                                           // Inside a reference `$$` is the anchor `$`.
                                           ExpandCase{"$(L,M\\.c$$) / $(L,N\\.c$$)", "a.c c.c / b.h"},
                                           ExpandCase{"${L,S/\\(.*\\)\\.c/\\1.obj/}", "a.obj b.h c.obj"},
                                           // `$(` does not nest plain parentheses; `${` does not care about them.
                                           ExpandCase{"$(Q,S/(x)/y/)", "axb/y/)"}, ExpandCase{"${P,S/(x)/y/}", "ayb"},
                                           ExpandCase{"${A,S/a/)/}", ")a"}));

TEST_F(ExpandTest, DoubleDollarSurvivesDefinitionButNotColonEquals) {
    define("A", "$$HOME");
    EXPECT_EQ(expand_text("$(A)"), "$HOME");
    define("H", "<h>");
    define("B", expand_text("$$HOME").c_str());  // what `B := $$HOME` stores
    // The stored text is $HOME with a single $, so it is now read as the one-letter reference $H
    // followed by OME.
    EXPECT_EQ(expand_text("$(B)"), "<h>OME");
}

TEST_F(ExpandTest, LengthCountsTheExpandedValue) {
    define("Y", "abc");
    define("X", "$(Y)");
    // The stored text $(Y) has four characters; the count of 3 is that of abc.
    EXPECT_EQ(macro_length("X"), 3u);
}

TEST_F(ExpandTest, ReferenceCharacterFollowsTheSetting) {
    define("A", "aa");
    // With another reference character $ becomes ordinary text, and the doubled form is %%
    // instead.
    shared_settings().macro_char = '%';
    EXPECT_EQ(expand_text("%(A) $(A) %%"), "aa $(A) %");
    // A null character switches expansion off altogether, so the text passes unchanged.
    shared_settings().macro_char = '\0';
    EXPECT_EQ(expand_text("%(A) $(A)"), "%(A) $(A)");
}

TEST_F(ExpandTest, RecursionWarnsAndGivesNothingForTheInnerReference) {
    define("A", "x$(A)y");
    // While A is being expanded its flag is set. The inner $(A) finds the flag, warns and adds
    // nothing, which leaves x and y.
    EXPECT_EQ(expand_text("$(A)"), "xy");
    EXPECT_EQ(warnings(), std::vector<std::string>{"Recursive macro `A=x$(A)y'"});

    // Through another macro, and the flag is cleared afterwards.
    define("C", "<$(D)>");
    define("D", "$(C)");
    // Were the flag left set after the first $(C), the second would give nothing instead of <>.
    // Each of the two adds one warning to the one from A, hence three below.
    EXPECT_EQ(expand_text("$(C)$(C)"), "<><>");
    EXPECT_EQ(warnings().size(), 3u);
    EXPECT_FALSE(macro_find("C")->flags & MF_EXPANDING);
}

TEST_F(ExpandTest, ReferencesThatDoubleEachOtherStopAtTheSizeLimit) {
    // The limit is 2 to the 20th characters. A0 has 16, and each level doubles the one before, so
    // A16 expands to exactly the limit while A40 would need 2 to the 44th.
    shared_settings().max_expansion_size = 1 << 20;
    define("A0", "0123456789abcdef");
    for (int i = 1; i <= 40; ++i) {
        std::string prev = "$(A" + std::to_string(i - 1) + ")";
        define(("A" + std::to_string(i)).c_str(), (prev + prev).c_str());
    }
    EXPECT_EQ(fatal_of("$(A40)"), "Out of memory");
    EXPECT_EQ(expand_text("$(A16)").size(), std::size_t(1) << 20);  // at the limit: fine
}

TEST_F(ExpandTest, MacroWarningsReportUnknownNamesAndMissingValues) {
    macro_define("EMPTY", std::nullopt, MF_NONE, PREC_MAKEFILE);
    EXPECT_EQ(expand_text("$(EMPTY)$(NOPE)"), "");
    EXPECT_TRUE(warnings().empty());
    // The flag adds warnings only; the expansion stays empty as before.
    shared_settings().debug_flags = DBG_MACRO_WARN;
    EXPECT_EQ(expand_text("$(EMPTY)$(NOPE)"), "");
    EXPECT_EQ(warnings(), (std::vector<std::string>{"Macro `EMPTY' has no value", "Macro `NOPE' not found"}));
}

TEST_F(ExpandTest, EnvironmentVariablesAreMacros) {
    env.variables["HOME"] = "/home/u";
    // The F modifier keeps the last part of the path, so /home/u gives u.
    EXPECT_EQ(expand_text("$(HOME,F)"), "u");
}

TEST_F(ExpandTest, UnclosedReferenceIsFatal) {
    define("A", "aa");
    // The message names the closing character that fits the opening one and quotes the text from
    // that opening on.
    EXPECT_EQ(fatal_of("x $(A"), "Missing ) in `(A'");
    EXPECT_EQ(fatal_of("${A,F"), "Missing } in `{A,F'");
    // The only closing parenthesis belongs to the inner reference, which leaves the outer one
    // open.
    EXPECT_EQ(fatal_of("$(A$(A)"), "Missing ) in `(A$(A)'");
    // The state is clean for the next expansion.
    EXPECT_EQ(expand_text("$(A)"), "aa");
}

TEST_F(ExpandTest, TenPendingModifierListsAreTheLimit) {
    // M0 = $(M1,F), M1 = $(M2,F), ...: each level leaves one list pending.
    auto chain = [this](int levels) {
        // A new run discards the macros of the previous chain before this one is built.
        run.fresh();
        for (int i = 0; i < levels; ++i) {
            std::string value = "$(M" + std::to_string(i + 1) + ",F)";
            macro_define("M" + std::to_string(i), value, MF_NONE, PREC_MAKEFILE);
        }
        macro_define("M" + std::to_string(levels), std::string("dir/end"), MF_NONE, PREC_MAKEFILE);
    };
    // M0 to M8 hold nine lists, and the one in the text below makes ten. With chain(10) the list
    // on M10 is the eleventh, so that is the reference reported.
    chain(9);
    EXPECT_EQ(expand_text("$(M0,F)"), "end");  // ten lists
    chain(10);
    EXPECT_EQ(fatal_of("$(M0,F)"), "More than 10 modifiers for (M10,F)");
    // The report leaves the expansion midway as an exception, and the stack must not have grown
    // past its depth by then.
    EXPECT_TRUE(expansion_state().modifier_stack.size() <= MODIFIER_STACK_DEPTH);
    // A reference without a list does not count.
    EXPECT_EQ(expand_text("$(M1)"), "end");
}

TEST_F(ExpandTest, DeepNestingIsRefusedNotCrashed) {
    std::string deep;
    // The loop includes the limit itself, so it opens one reference more than allowed.
    for (unsigned i = 0; i <= MAX_REFERENCE_DEPTH; ++i) deep += "$(";
    std::string message = fatal_of(deep);
    // rfind with position 0 tests only the start of the message. The rest quotes the long input,
    // which is also why the failure output is cut to 80 characters.
    EXPECT_EQ(message.rfind("More than 1000 nested macro references in `$(", 0), 0u) << message.substr(0, 80);

    // A long chain of ordinary references stays well inside it.
    for (int i = 0; i < 200; ++i)
        define(("C" + std::to_string(i)).c_str(), ("$(C" + std::to_string(i + 1) + ")").c_str());
    define("C200", "bottom");
    EXPECT_EQ(expand_text("$(C0)"), "bottom");
}

TEST_F(ExpandTest, RootIsTargetWithoutSuffix) {
    // The stored value is empty because MF_ROOT has the text worked out from $@ at each use. Until
    // @ is defined the result is empty.
    macro_define("*", std::string(), MF_ROOT | MF_DYNAMIC, PREC_INTERNAL);
    EXPECT_EQ(expand_text("[$*]"), "[]");
    macro_define("@", std::string("src/foo.c"), MF_DYNAMIC, PREC_INTERNAL);
    EXPECT_EQ(expand_text("$* $(*,F)"), "src/foo foo");
}

TEST_F(ExpandTest, MakefileNamesTheFileBeingRead) {
    macro_define("MAKEFILE", std::string("fallback"), MF_MAKEFILE | MF_DYNAMIC, PREC_INTERNAL);
    EXPECT_EQ(expand_text("$(MAKEFILE)"), "fallback");
    // Once a file is being read its name replaces the stored fallback. The F modifier accepts a
    // backslash as separator too.
    current_location() = {"sub\\rules.mak", 4};
    EXPECT_EQ(expand_text("$(MAKEFILE) $(MAKEFILE,F)"), "sub\\rules.mak rules.mak");
}

// A host with targets: a literal word is replaced when it names one.
class PathHost final : public ExpansionHost {
public:
    // Returning true is what turns on the second pass.
    bool search_paths_used() override { return true; }
    // No value means that the word is not a target and stays as written.
    std::optional<std::string> target_file_name(std::string_view word) override {
        // Recorded before the answer is known, so words without a match appear in the list as
        // well.
        looked_up.emplace_back(word);
        if (word == "foo.c") return std::string("src/foo.c");
        return std::nullopt;
    }
    std::vector<std::string> looked_up;
};

TEST_F(ExpandTest, CommandsExpandInOnePassWithoutSearchPaths) {
    define("A", "foo.c");
    EXPECT_EQ(expand_command("cc $(A) $$x"), "cc foo.c $x");
}

TEST_F(ExpandTest, SecondPassNamesLiteralWordsByTheirFoundPath) {
    PathHost host;
    set_expansion_host(&host);
    macro_define("@", std::string("foo.c"), MF_DYNAMIC, PREC_INTERNAL);
    macro_define("<", std::string("dir/foo.c"), MF_DYNAMIC, PREC_INTERNAL);
    define("SRC", "foo.c");
    define("CC", "cl");

    // Words that come from references are not looked up; literal ones are,
    // also next to `,` and `;`.
    EXPECT_EQ(expand_command("$(CC) $@ foo.c,foo.c;x $$y"), "cl foo.c src/foo.c,src/foo.c;x $y");
    // cl is listed because the first pass had already turned $(CC) into literal text, whereas the
    // foo.c that came from $@ is absent. A repeated word is looked up again, and the $ before y is
    // not part of the word.
    EXPECT_EQ(host.looked_up, (std::vector<std::string>{"cl", "foo.c", "foo.c", "x", "y"}));
    // A non-dynamic macro is expanded in the first pass, so its words are
    // literal by the second.
    EXPECT_EQ(expand_command("$(SRC)"), "src/foo.c");
    // What precedes a reference is copied as it stands; what follows it is
    // a new word.
    EXPECT_EQ(expand_command("foo.c$@ $(@)foo.c"), "foo.cfoo.c foo.csrc/foo.c");
}

TEST_F(ExpandTest, FirstPassKeepsDynamicReferencesAsWritten) {
    PathHost host;
    set_expansion_host(&host);
    macro_define("@", std::string("foo.c"), MF_DYNAMIC, PREC_INTERNAL);
    macro_define("?", std::nullopt, MF_NEWER | MF_DYNAMIC, PREC_INTERNAL);
    // The name of the reference is itself a macro: $($(NAME),B) has to become a reference to @ and
    // still be treated as dynamic.
    define("NAME", "@");
    // Braces stay braces, so the `\)` of a group does not end the reference.
    EXPECT_EQ(expand_command("${@,S/\\(.*\\)\\.c/\\1.obj/}"), "foo.obj");
    // The anchor written `$$` in a list survives being copied through.
    EXPECT_EQ(expand_command("$(@,M\\.c$$)"), "foo.c");
    // A reference without brackets takes just the one character, so .obj is appended to the whole
    // foo.c. The B modifier drops the suffix instead.
    EXPECT_EQ(expand_command("$@.obj $($(NAME),B)"), "foo.c.obj foo");
    EXPECT_TRUE(warnings().empty()) << warnings().front();
}

class TargetExpandTest : public ExpandTest {
protected:
    // The lists have no stored value, since the flags mark them as computed from a target. $** is
    // plain text that refers to $^, so it follows whatever $^ gives.
    void SetUp() override {
        install_make_expansion_host();
        macro_define("?", std::nullopt, MF_NEWER | MF_DYNAMIC, PREC_INTERNAL);
        macro_define("^", std::nullopt, MF_ALL | MF_DYNAMIC, PREC_INTERNAL);
        macro_define("**", std::string("$^"), MF_DYNAMIC, PREC_INTERNAL);
    }
    // Points both list macros at the target whose prerequisites they should show. They must
    // already be defined, as SetUp does, because the result of macro_find is used unchecked.
    static void designate(Target* t) {
        macro_find("?")->target = t;
        macro_find("^")->target = t;
    }
};

TEST_F(TargetExpandTest, NewerAndAllListPrerequisites) {
    Target* prog = define_target("prog.exe", RuleColons::single);
    prog->time = 0x50000000;
    add_prereq(prog, "old.obj")->target->time = 0x40000000;
    add_prereq(prog, "new.obj")->target->time = 0x60000000;
    PrereqLink* found = add_prereq(prog, "lib.lib");
    found->target->time = 0x70000000;
    // From here on the lists show this path in place of lib.lib.
    set_found_path(found->target, "..\\lib\\lib.lib");
    // An equal time does not count as newer, so this one appears in $^ but not in $?.
    add_prereq(prog, "same.obj")->target->time = 0x50000000;
    // Times compare as signed values: this one is older than everything.
    add_prereq(prog, "neg.obj")->target->time = 0x90000000;

    EXPECT_EQ(expand_text("[$?]"), "[]");  // nothing designated yet
    designate(prog);
    EXPECT_EQ(expand_text("[$?]"), "[new.obj ..\\lib\\lib.lib]");
    EXPECT_EQ(
        expand_text("[$^] [$**]"),
        "[old.obj new.obj ..\\lib\\lib.lib same.obj neg.obj] [old.obj new.obj ..\\lib\\lib.lib same.obj neg.obj]");
    // Modifiers apply to each word of the computed list: the directory and suffix of
    // ..\lib\lib.lib are dropped, leaving lib.
    EXPECT_EQ(expand_text("$(?,B)"), "new lib");
    // new.obj became a target when it was added as a prerequisite, but has none of its own, so its
    // list is empty.
    designate(find_target("new.obj"));
    EXPECT_EQ(expand_text("[$^]"), "[]");
}

TEST_F(TargetExpandTest, ShellLinesUseFoundPathsOnceSearchIsInUse) {
    Target* src = ensure_target("foo.c");
    set_found_path(src, "src\\foo.c");
    // A found path alone changes nothing; the search must also be marked as used, which happens
    // next.
    EXPECT_EQ(expand_command("cl -c foo.c bar.c"), "cl -c foo.c bar.c");
    dir_search_state().search_paths_used = true;
    EXPECT_EQ(expand_command("cl -c foo.c bar.c"), "cl -c src\\foo.c bar.c");
    // Looking a word up never creates a target.
    EXPECT_EQ(find_target("bar.c"), nullptr);
}

}  // namespace
}  // namespace kivo
