/*
 * Checks the text of the make database listing, down to the number of blanks. The helpers put
 * macros and targets straight into the tables of the current run, without reading a makefile, and
 * section() collects what one listing function appends to a string. Single records are tested
 * first, then whole sections with their order and the entries they leave out, and at the end the
 * complete listing of an empty run.
 */
#include <gtest/gtest.h>

#include <string>

#include "make/core/make_run.h"
#include "make/core/targets.h"
#include "make/driver/listing.h"
#include "make/reader/suffixes.h"
#include "shared/macros.h"
#include "shared/settings.h"
#include "support/fresh_run.h"

namespace kivo {
namespace {

class ListingTest : public ::testing::Test {
protected:
    testing::FreshRun<MakeRun> run;

    static Macro* macro(const std::string& name, std::optional<std::string> value, const char* where = "makefile",
                        unsigned line = 1, std::uint16_t flags = 0) {
        // A record is added even if the name exists, which the DUP case below relies on. The where
        // pointer is stored as it is, so the text must outlive the macro.
        Macro* m = macro_create(name);
        m->value = std::move(value);
        m->where = where;
        m->line = line;
        m->flags = flags;
        return m;
    }

    // A target as a dependency line leaves it: prerequisites and shell lines.
    static Target* target(const char* name, std::initializer_list<const char*> prereqs,
                          std::initializer_list<const char*> lines = {}, RuleColons colons = RuleColons::single) {
        // Defining a double-colon name again adds another record to its chain, so calling this
        // twice with one name gives two sets of prerequisites and lines.
        Target* t = define_target(name, colons);
        for (const char* p : prereqs) add_prereq(t, p);
        // tail points to the link where the next line goes, which keeps the lines in the given
        // order. The first store overwrites t->commands, so the record must not have commands yet.
        ShellLine** tail = &t->commands;
        for (const char* l : lines) {
            *tail = new_shell_line("makefile", 1, l);
            tail = &(*tail)->next;
        }
        return t;
    }

    static std::string section(void (*list)(std::string&)) {
        std::string out;
        list(out);
        return out;
    }
};

TEST_F(ListingTest, MacroLineFormats) {
    const std::string long_origin = "sub/directory/deeper/rules.mak";  // 30 characters
    struct Case {
        const char* name;
        std::string value;
        const char* where;
        unsigned line;
        std::string expected;
    };
    // The name is padded to 10 characters, " = " follows, and the # comes after 50 characters: for
    // CC that is 10 + 3 + 2, then 35 blanks. W reaches 53 and gets none. An origin longer than 20
    // characters is cut to "..." and its last 17, while one of exactly 20 stays whole. A line
    // number of 0 is left out with its colon, and a null origin prints as nothing.
    const Case cases[] = {
        {"CC", "cl", "makefile", 3, "CC         = cl                                   # makefile:3\n"},
        {"X", "1", "command", 0, "X          = 1                                    # command\n"},
        {"EMPTY", "", "environ", 0, "EMPTY      =                                      # environ\n"},
        // Tabs and other control characters show as spaces.
        {"T", "a\tb\x01\x80z", "internal", 25, "T          = a b  z                               # internal:25\n"},
        {"LONGER_THAN_TEN", "v", "m", 2, "LONGER_THAN_TEN = v                               # m:2\n"},
        // A value reaching column 50 gets no padding.
        {"W", std::string(40, 'w'), "m", 1, "W          = " + std::string(40, 'w') + "# m:1\n"},
        {"O", "v", long_origin.c_str(), 7,
         "O          = v                                    # .../deeper/rules.mak:7\n"},
        {"O20", "v", "exactly_twenty_chars", 1,
         "O20        = v                                    # exactly_twenty_chars:1\n"},
        {"NOWHERE", "v", nullptr, 0, "NOWHERE    = v                                    # \n"},
    };
    for (const Case& c : cases) {
        Macro m;
        m.name = c.name;
        m.value = c.value;
        m.where = c.where;
        m.line = c.line;
        std::string out;
        list_one_macro(out, m);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST_F(ListingTest, MacrosInByteOrderWithoutHiddenDynamicOrValueless) {
    // Created out of order on purpose. Byte order puts capitals before the underscore (0x5f) and
    // small letters after it, so "_x" comes between "DUP" and "b".
    macro("b", "3");
    macro("B", "2");
    macro("A", "1");
    macro("_x", "4");
    macro("NOVALUE", std::nullopt);
    macro("HIDDEN", "h", "m", 1, MF_HIDDEN);
    macro("*B", "m");
    macro("<", "m");
    macro("@F", "m");
    macro("?", "m");
    // A name of the single byte 0x7f is still listed. The next two names sort after it and are
    // missing from the expected text. The literal below is split because 'a' is a hex digit and
    // would be read as part of the escape.
    macro("\x7f", "del");
    macro(
        "\x7f"
        "a",
        "after");
    macro(
        "\xc4"
        "x",
        "high");
    // Of equal names the newest record (first in its bucket) is shown.
    macro("DUP", "old", "m", 1);
    macro("DUP", "new", "m", 2);

    // The heading has 14 characters, so 36 blanks bring its # to the same column as in the macro
    // lines.
    std::string expected = "\n*** Macros ***" + std::string(36, ' ') + "# where defined\n";
    expected += "A          = 1                                    # makefile:1\n";
    expected += "B          = 2                                    # makefile:1\n";
    expected += "DUP        = new                                  # m:2\n";
    expected += "_x         = 4                                    # makefile:1\n";
    expected += "b          = 3                                    # makefile:1\n";
    expected += "\x7f          = del                                  # makefile:1\n";
    EXPECT_EQ(section(list_macros), expected);
}

TEST_F(ListingTest, DirectoryLists) {
    std::string out;
    list_directories(out, {});
    EXPECT_EQ(out, "\n*** Directories ***\n");

    out.clear();
    // The entry with the empty suffix gets the "all other files" wording.
    list_directories(out, {{".c", {"src\\", "..\\common\\"}}, {".h", {"inc\\"}}, {"", {".\\", "lib\\"}}});
    EXPECT_EQ(out,
              "\n*** Directories ***\n"
              "\tfiles with suffix `.c' : src\\ ..\\common\\\n"
              "\tfiles with suffix `.h' : inc\\\n"
              "\tall other files : .\\ lib\\\n");
}

TEST_F(ListingTest, TargetRecordsAndDoubleColonChains) {
    // Only the first record is kept here, because list_one_target follows the chain from it and
    // prints the second one as well. A blank line ends the whole chain, not each record.
    Target* twice = target("twice", {"a"}, {"first"}, RuleColons::double_colon);
    target("twice", {"b", "c"}, {"-@second", "third $@"}, RuleColons::double_colon);
    target("once", {"z"}, {}, RuleColons::double_colon);

    std::string out;
    list_one_target(out, *twice);
    EXPECT_EQ(out, "twice:: a\n\tfirst\ntwice:: b c\n\t-@second\n\tthird $@\n\n");
    out.clear();
    // A chain of one record is printed with a single colon, although it was defined with two.
    list_one_target(out, *find_target("once"));
    EXPECT_EQ(out, "once: z\n\n");
}

// No suffixes are set here, so the form of the name alone makes .c.obj a rule and keeps it out.
// .SUFFIXES has one dot only and dir/.x.y has a directory part, so both are listed as plain
// targets.
TEST_F(ListingTest, TargetSectionSkipsRulesAndPrerequisitesAndMarksTheDefault) {
    Target* all = target("all", {"prog.exe"});
    target("prog.exe", {"main.obj"}, {"link main;"});
    target(".c.obj", {}, {"cl -c $<"});
    target(".SUFFIXES", {});
    target("dir/.x.y", {});
    target_table().default_target = all;

    std::string out = section(list_targets);
    EXPECT_EQ(out.rfind("\n*** Targets and commands ***\n", 0), 0u);
    EXPECT_NE(out.find(">>>>> default_target <<<<<\nall: prog.exe\n\n"), std::string::npos) << out;
    EXPECT_NE(out.find("prog.exe: main.obj\n\tlink main;\n\n"), std::string::npos);
    EXPECT_NE(out.find(".SUFFIXES:\n\n"), std::string::npos);
    EXPECT_NE(out.find("dir/.x.y:\n\n"), std::string::npos);
    EXPECT_EQ(out.find(".c.obj"), std::string::npos);
    EXPECT_EQ(out.find("main.obj:"), std::string::npos);  // only a prerequisite
    // First and last match are at the same position, so the default target is marked exactly once.
    EXPECT_EQ(out.find(">>>>>"), out.rfind(">>>>>"));
}

TEST_F(ListingTest, TargetSectionFollowsTheTableOrder) {
    for (const char* name : {"t6", "t5", "t4", "t3", "t2", "t1"}) target(name, {});
    // Both strings start with the heading; the second copies it from the first. The expected order
    // is taken from the index itself, so the test does not depend on how names are hashed.
    std::string expected = "\n*** Targets and commands ***\n", in_creation_order = expected;
    for (const Target* t : target_table().index.in_bucket_order()) expected += t->name + ":\n\n";
    for (const Target* t : target_table().index.in_creation_order()) in_creation_order += t->name + ":\n\n";
    // If both orders were equal, a listing in creation order would pass unnoticed. Should this
    // stop the test, choose other names above.
    ASSERT_NE(expected, in_creation_order);  // the names must tell the two orders apart
    EXPECT_EQ(section(list_targets), expected);
}

TEST_F(ListingTest, RulesReachableThroughTheSuffixOrder) {
    // A rule is reachable if both suffixes are in this list and .to does not stand right of .from.
    // The same position is enough, which is why .c.c is listed.
    suffix_list().entries = {".exe", ".obj", ".c", ".asm"};
    target(".obj.exe", {}, {"link $<;"});
    target(".c.obj", {}, {"cl -c $<"});
    target(".asm.obj", {}, {"masm $*;"});
    target(".for.obj", {}, {"fl $<"});  // .for is no suffix
    target(".obj.c", {}, {"never"});    // .c stands right of .obj
    target(".c.c", {}, {"self"});

    // The output goes through the list by .to first and by .from within it: .exe, then .obj with
    // .c before .asm, then .c. Going by .from first would put .c.c ahead of .asm.obj.
    EXPECT_EQ(section(list_rules),
              "\n*** Inference rules which are:\n"
              "     1) defined by a .from.to target\n"
              "     2) reachable based on the suffix order in .SUFFIXES\n"
              "        (.to must be *left* of .from).\n"
              "\n.SUFFIXES: .exe .obj .c .asm \n\n"
              ".obj.exe:\n\tlink $<;\n\n"
              ".c.obj:\n\tcl -c $<\n\n"
              ".asm.obj:\n\tmasm $*;\n\n"
              ".c.c:\n\tself\n\n");
}

// Fixes the order of the four sections and shows that each prints its heading even with nothing
// below it. The built-in macros are absent because this run did not call init_builtins.
TEST_F(ListingTest, EmptyDatabase) {
    EXPECT_EQ(database_listing(), "\n*** Macros ***" + std::string(36, ' ') +
                                      "# where defined\n"
                                      "\n*** Directories ***\n"
                                      "\n*** Targets and commands ***\n"
                                      "\n*** Inference rules which are:\n"
                                      "     1) defined by a .from.to target\n"
                                      "     2) reachable based on the suffix order in .SUFFIXES\n"
                                      "        (.to must be *left* of .from).\n"
                                      "\n.SUFFIXES: \n\n");
}

}  // namespace
}  // namespace kivo
