/*
 * Feeds makefile text to the reader and checks what its dependency lines leave behind: targets
 * with prerequisites, shell lines and attributes, but also settings, suffixes and archive
 * declarations. State builds up over successive read() calls within a test, so a later line meets
 * what earlier ones defined; fresh_run() starts over in between. Line numbers in messages start at
 * 1 again with each read(). Warnings are captured from stderr, and errors that stop the run are
 * caught as text.
 */
#include <gtest/gtest.h>

#include "make/reader/attributes.h"
#include "make/reader/deplines.h"
#include "reader_fixture.h"
#include "shared/expand.h"

namespace kivo {
namespace {

using testing::Names;

class DepLinesTest : public testing::ReaderFixture {};

// New suffixes go in front of the list as a block that keeps its own order, so the .c of the
// second read precedes .lib .exe .obj.
TEST_F(DepLinesTest, SuffixesArePutInFrontOrEmptied) {
    read(".SUFFIXES: .lib .exe .obj\n");
    read(".SUFFIXES: .c\n");
    EXPECT_EQ(suffix_list().entries, (Names{".c", ".lib", ".exe", ".obj"}));
    // The empty line clears the list. Then .c is entered and .y .c put before it; the repeated .c
    // is kept, not merged.
    read(".SUFFIXES:\n.SUFFIXES: .c\n.SUFFIXES: .y .c\n");
    EXPECT_EQ(suffix_list().entries, (Names{".y", ".c", ".c"}));
    set_suffixes("");
    EXPECT_TRUE(suffix_list().entries.empty());
    EXPECT_EQ(target(".SUFFIXES"), nullptr);
}

// None of these lines may replace the current targets: the shell line at the end, after eight
// settings, still belongs to "all".
TEST_F(DepLinesTest, SettingTargetsChangeSettingsAndLeaveTheCurrentTargets) {
    read(
        "all: x\n"
        ".DEBUG: 12\n"
        ".MACRO_CHAR: %\n"
        ".DIRECTIVE_CHAR :  \\# comment\n"
        ".REGEX_CHAR: ~ more\n"
        ".GLOBAL_PATH:\n"
        ".NOIG ignored words:\n"
        ".PVCSLOGFILES: .c_v(get -r1.2)\n"
        ".TLIBLOGFILES:\n"
        "\techo still all\n");
    SharedSettings& s = shared_settings();
    EXPECT_EQ(s.debug_flags, 12u);
    EXPECT_EQ(s.macro_char, '%');
    // The backslash keeps the # from starting a comment, so it becomes the value, while the later
    // unescaped one ends the line.
    EXPECT_EQ(reader_state().directive_char, '#');
    // Only the first character of the value counts; the word after it is dropped.
    EXPECT_EQ(s.regex_char, '~');
    EXPECT_TRUE(s.global_path);
    EXPECT_FALSE(s.ignore_case);
    ASSERT_EQ(pvcs_declarations().suffixes.size(), 1u);
    // The part before the parenthesis becomes the key, and the revision option is picked out of
    // the command inside. A key that is a bare extension is filed under suffixes, a full file name
    // under names.
    EXPECT_EQ(pvcs_declarations().suffixes[0].key, ".c_v");
    EXPECT_EQ(pvcs_declarations().suffixes[0].rev_option, "-r1.2");
    EXPECT_FALSE(tlib_declarations().enabled);
    EXPECT_EQ(commands("all"), Names{"echo still all"});
    for (const char* name : {".DEBUG", ".MACRO_CHAR", ".NOIG", "ignored", ".GLOBAL_PATH"})
        EXPECT_EQ(target(name), nullptr) << name;

    read(".DEBUG: 0\n.MACRO_WARN:\n.IG:\n.MACRO_CHAR:\n");
    // The 0 clears the earlier 12 before .MACRO_WARN adds its own bit, so that bit stands alone.
    EXPECT_EQ(s.debug_flags, DBG_MACRO_WARN);
    EXPECT_TRUE(s.ignore_case);
    EXPECT_EQ(s.macro_char, '\0');
    // Special names are compared exactly: in lower case they are targets.
    read(".debug: 7\n");
    EXPECT_EQ(s.debug_flags, DBG_MACRO_WARN);
    EXPECT_NE(target(".debug"), nullptr);
}

TEST_F(DepLinesTest, ArchiveDeclarationsAreTakenAtTheirLine) {
    // V is -r2 when the declaration is read; the change to -r3 on the next line must not reach
    // back into it.
    read("V = -r2\n.PVCSLOGFILES: x.c_v(get $(V))\nV = -r3\n");
    ASSERT_EQ(pvcs_declarations().names.size(), 1u);
    EXPECT_EQ(pvcs_declarations().names[0].rev_option, "-r2");
    std::string err = fatal_of([] { read("\n.TLIBLOGFILES: nothing\n"); });
    EXPECT_NE(err.find("makefile (line 2): Incomplete .TLIBLOGFILES entry `nothing'"), std::string::npos) << err;
}

// A NO after the dot asks for the same bit to be switched off. Matching is exact in case and
// length: .SILENTX, .silent and a bare .NO are ordinary words with bit 0, for which the off flag
// means nothing.
TEST_F(DepLinesTest, AttributeWords) {
    const struct {
        const char* word;
        std::uint16_t bit;
        bool off;
    } words[] = {
        {".PRECIOUS", ATTR_PRECIOUS, false},
        {".NOSILENT", ATTR_SILENT, true},
        {".CHAIN", ATTR_CHAIN, false},
        {".NOIMPLICIT", ATTR_IMPLICIT, true},
        {".SILENT", ATTR_SILENT, false},
        {".REREAD", ATTR_REREAD, false},
        {".NO", 0, false},
        {".silent", 0, false},
        {".DEFAULT", 0, false},
        {".SILENTX", 0, false},
        {"SILENT", 0, false},
        {".", 0, false},
        {".NOSILENTX", 0, false},
        {".ZZZ", 0, false},
    };
    for (const auto& w : words) {
        AttributeWord a = attribute_word(w.word);
        EXPECT_EQ(a.bit, w.bit) << w.word;
        if (a.bit) {
            EXPECT_EQ(a.off, w.off) << w.word;
        }
    }
}

TEST_F(DepLinesTest, AttributesOnTargetsOnNamesAndGlobally) {
    read(
        ".PRECIOUS: a b\n"
        "all .IGNORE .SILENT .NOSILENT: x\n"
        ".SILENT:\n");
    EXPECT_TRUE(target("a")->attr_on & ATTR_PRECIOUS);
    // Being named on an attribute line creates the target but gives it no rule, so its colon kind
    // stays none.
    EXPECT_EQ(target("b")->colons, RuleColons::none);
    EXPECT_TRUE(reader_state().current_targets.empty());
    Target* all = target("all");
    // Words apply from left to right, so .NOSILENT overrides the .SILENT before it and only
    // .IGNORE stays on.
    EXPECT_EQ(all->attr_on, ATTR_IGNORE);
    EXPECT_EQ(all->attr_off, ATTR_SILENT);
    EXPECT_EQ(prereqs("all"), Names{"x"});
    // .CHAIN and .IMPLICIT are on from the start; an attribute line without names adds to these
    // global bits or takes away from them.
    EXPECT_EQ(target_table().global_attributes, ATTR_CHAIN | ATTR_IMPLICIT | ATTR_SILENT);
    read(".NOSILENT:\n");
    EXPECT_EQ(target_table().global_attributes, ATTR_CHAIN | ATTR_IMPLICIT);
    // A later line switches a target's attribute the other way.
    read("all .SILENT:\n");
    // A bit is in attr_on or attr_off but not in both: switching .SILENT on also removes it from
    // the off set.
    EXPECT_EQ(all->attr_on, ATTR_IGNORE | ATTR_SILENT);
    EXPECT_EQ(all->attr_off, 0);
    // Attribute words alone with nothing to apply change nothing.
    read(".PRECIOUS: $(EMPTY_EXPANSION_IS_NOT_EMPTY_HERE)\n");
    EXPECT_EQ(target_table().global_attributes, ATTR_CHAIN | ATTR_IMPLICIT);
}

TEST_F(DepLinesTest, DefaultTargetIsTheFirstOrdinaryTarget) {
    target_table().reading_init_file = true;
    read("fromini: x\n");
    target_table().reading_init_file = false;
    read(".c.obj:\n.PHONYX: y\n.DEFAULT:\n");
    // Nothing so far qualifies: the init file's target is passed over, and so are the suffix rule
    // and the names that start with a dot.
    EXPECT_EQ(target_table().default_target, nullptr);
    read("prog.exe other: main.obj\nlater: x\n");
    EXPECT_EQ(target_table().default_target, target("prog.exe"));

    // The first default target found is kept, so each further case needs a new run.
    fresh_run();
    read("./x: y\n");
    // A leading dot does not rule out a path: ./x and ..\x count as ordinary targets.
    EXPECT_EQ(target_table().default_target, target("./x"));
    fresh_run();
    read("..\\x .IGNORE: y\n");
    EXPECT_EQ(target_table().default_target, target("..\\x"));
}

TEST_F(DepLinesTest, ShellLinesAreSharedByTheTargetsOfALine) {
    read(
        "a b: c\n"
        "\techo one\n"
        "\techo two\n");
    // Compares pointers: both targets refer to one list of shell lines, not to equal copies, so a
    // change made through one would show in the other.
    EXPECT_EQ(target("a")->commands, target("b")->commands);
    EXPECT_EQ(commands("b"), (Names{"echo one", "echo two"}));
    std::string err = stderr_of([] { read("a: d\n\techo three\n"); });
    EXPECT_EQ(err, "KIVO MAKE: makefile (line 2): Too many shell lines for `a' (warning).\n");
    // Only the shell lines are refused; the prerequisite of the same line is still added.
    EXPECT_EQ(prereqs("a"), (Names{"c", "d"}));
    EXPECT_EQ(commands("a"), (Names{"echo one", "echo two"}));

    // An open first target takes the line; a closed later one is told.
    err = stderr_of([] { read("n b:\n\techo four\n"); });
    EXPECT_EQ(err, "KIVO MAKE: makefile (line 2): Too many shell lines for `b' (warning).\n");
    EXPECT_EQ(commands("n"), Names{"echo four"});
    EXPECT_EQ(commands("b"), (Names{"echo one", "echo two"}));

    read("t: ; echo hi\n");
    EXPECT_EQ(commands("t"), Names{"echo hi"});
    read("u:;   \n");
    // Blanks after the semicolon are not a command and leave the target without a list, so it
    // stays open for shell lines.
    EXPECT_EQ(target("u")->commands, nullptr);
}

// A suffix rule given again loses its earlier shell lines and attributes, even within one
// makefile: the .SILENT of the first .c.obj is gone after the second. An ordinary target like
// "clean" starts afresh here because its first definition came from the init file.
TEST_F(DepLinesTest, RedefinedRulesAndInitFileTargetsStartAfresh) {
    target_table().reading_init_file = true;
    read(".c.obj:\n\tcc old\nclean:\n\tdel old\n");
    target_table().reading_init_file = false;
    read(".c.obj .SILENT:\n\tcc new\n.c.obj:\n\tcc newer\nclean:\n\tdel new\n");
    EXPECT_EQ(commands(".c.obj"), Names{"cc newer"});
    EXPECT_EQ(target(".c.obj")->attr_on, 0);
    EXPECT_EQ(commands("clean"), Names{"del new"});
}

// The conflict costs only the offending name its place on the line; y still receives the
// prerequisite and the command.
TEST_F(DepLinesTest, MixedColonsLeaveTheNameOut) {
    std::string err = stderr_of([] { read("x:: a\nx y: b\n\techo\n"); });
    EXPECT_EQ(err, "KIVO MAKE: makefile (line 2): Can't have : and :: dependencies for `x' (warning).\n");
    EXPECT_EQ(prereqs("x"), Names{"a"});
    EXPECT_EQ(prereqs("y"), Names{"b"});
    EXPECT_EQ(commands("y"), Names{"echo"});
    EXPECT_EQ(target("x")->commands, nullptr);
}

// The table entry stays the first rule of the chain and later ones hang off next_colon, each with
// its own prerequisites and shell lines. Looking up "x" therefore shows only the first.
TEST_F(DepLinesTest, DoubleColonLinesMakeAChain) {
    read("x:: a\n\techo 1\nx:: b\n\techo 2\n");
    Target* x = target("x");
    ASSERT_NE(x->next_colon, nullptr);
    EXPECT_EQ(prereqs("x"), Names{"a"});
    EXPECT_EQ(commands(x), Names{"echo 1"});
    EXPECT_EQ(commands(x->next_colon), Names{"echo 2"});
    EXPECT_EQ(x->next_colon->prereqs->target->name, "b");
}

TEST_F(DepLinesTest, PrerequisitesKeepFirstMentionOrder) {
    read("t: b a b\nt: c a\n");
    EXPECT_EQ(prereqs("t"), (Names{"b", "a", "c"}));
    // Long lists too, across lines and past the point where they grow long.
    std::string line = "long:";
    Names expected;
    for (int i = 0; i < 20; ++i) {
        // The second name is p(i/2), which has already been mentioned by then: i = 7 adds p7 and
        // p3. None of these repeats may enter the list or move a name.
        line += " p" + std::to_string(i) + " p" + std::to_string(i / 2);  // each name again, later
        expected.push_back("p" + std::to_string(i));
    }
    // P3 is taken as the existing p3, so of these four names only "new" is added.
    read(line + "\nlong: p19 p7 P3 new\n");
    expected.push_back("new");
    EXPECT_EQ(prereqs("long"), expected);
}

// The library name is joined to each word inside the parentheses, which gives full member names
// such as lib.lib(b.obj).
TEST_F(DepLinesTest, LibraryGroups) {
    read("lib.lib(a.obj b.obj c.obj): x\n");
    for (const char* m : {"lib.lib(a.obj)", "lib.lib(b.obj)", "lib.lib(c.obj)"}) {
        ASSERT_NE(target(m), nullptr) << m;
        EXPECT_TRUE(target(m)->state & TS_MEMBER);
        EXPECT_EQ(prereqs(m), Names{"x"});
    }
    // The raw first word, before grouping, must not get into the table.
    EXPECT_EQ(target("lib.lib(a.obj"), nullptr);
    EXPECT_EQ(reader_state().current_targets.size(), 3u);

    fresh_run();
    read("lib.lib( a.obj ):\n");
    // The blanks split this into three words, yet the parentheses alone make no target: one member
    // comes out.
    EXPECT_EQ(reader_state().current_targets.size(), 1u);
    EXPECT_NE(target("lib.lib(a.obj)"), nullptr);

    // A group left open goes on with the next line that holds a `(`.
    fresh_run();
    read(
        "all: l.lib(a.obj b.obj\n"
        "more: c.obj) (\n");
    EXPECT_EQ(prereqs("all"), (Names{"l.lib(a.obj)", "l.lib(b.obj)"}));
    // The library name is carried over from the line before, and the lone ( at the end adds no
    // prerequisite.
    EXPECT_EQ(prereqs("more"), Names{"l.lib(c.obj)"});

    // No fixed buffer: long names compose whole.
    fresh_run();
    std::string lib(200, 'L');
    std::string member(150, 'm');
    read("all: " + lib + "(" + member + " x)\n");
    EXPECT_EQ(prereqs("all"), (Names{lib + "(" + member + ")", lib + "(x)"}));

    // Attribute-only lines group their names whether or not they hold `(`.
    fresh_run();
    read(".PRECIOUS: q.lib(\n.PRECIOUS: m.obj )\n");
    EXPECT_TRUE(target("q.lib(m.obj)")->attr_on & ATTR_PRECIOUS);
}

TEST_F(DepLinesTest, NoTargetsAfterExpansionStops) {
    // The leading newline puts the faulty line second, so the message shows that blank lines are
    // counted.
    std::string err = fatal_of([] { read("\n: x\n"); });
    EXPECT_EQ(err, "KIVO MAKE: makefile (line 2): no targets on dependency line.  Stop.\n");
}

TEST_F(DepLinesTest, MsCompatibleGoalsComeFromTheMakefiles) {
    make_state().options.ms_compat = true;
    target_table().reading_init_file = true;
    read("ini: x\n");
    target_table().reading_init_file = false;
    read("a b .SILENT: x\n.c.obj:\n");
    // Each target of the makefile is collected, not just the first. Suffix rules count here,
    // unlike for the default target, while init file targets and attribute words stay out.
    EXPECT_EQ(make_state().goals, (Names{"a", "b", ".c.obj"}));
}

TEST_F(DepLinesTest, TargetMacrosInPrerequisites) {
    macro_define("PROBE", std::string("ok"), MF_NONE, PREC_MAKEFILE);
    if (expand_text("$(PROBE)") != "ok") GTEST_SKIP() << "expansion of references not available";
    // Stands for a value already in force; reading the lines must hide it for a while, not
    // overwrite it.
    macro_define("@", std::string("outer"), MF_DYNAMIC | MF_HIDDEN, PREC_INTERNAL);
    read(
        "t: $@.c\n"
        "a b: $@.c common\n"
        "l.lib(m.obj): $%.c $@\n");
    EXPECT_EQ(prereqs("t"), Names{"t.c"});
    // A prerequisite list shared by two targets is expanded once for each, so $@ is a here and b
    // in the next check.
    EXPECT_EQ(prereqs("a"), (Names{"a.c", "common"}));
    EXPECT_EQ(prereqs("b"), (Names{"b.c", "common"}));
    // For a library member $% is the member and $@ the library, without the parentheses.
    EXPECT_EQ(prereqs("l.lib(m.obj)"), (Names{"m.obj.c", "l.lib"}));
    // The earlier definition is visible again once the lines have been read.
    EXPECT_EQ(value("@"), "outer");
}

}  // namespace
}  // namespace kivo
