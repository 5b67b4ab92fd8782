/*
 * Checks how gendep's words become options, macro definitions and project words. The small parsers
 * for the dependency mode, table sizes and debug list are tried on their own first. The later
 * tests run whole word lists from the command line and from macros through the same processing,
 * and then the early pass that picks out a few options. Results are read back from the shared
 * options, settings and macro table, which the fixture makes fresh for each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gendep/command_line.h"
#include "gendep_fixture.h"
#include "shared/options.h"

namespace kivo::gendep {
using namespace kivo::testing;
namespace {

using GendepCommandLine = GendepFixture;

TEST_F(GendepCommandLine, DependencyModeFromTheFirstLetter) {
    const struct {
        const char* value;
        int mode;
    } cases[] = {{"S", DEP_SYSTEM},      {"system", DEP_SYSTEM}, {"G", DEP_SYSTEM},
                 {"global", DEP_SYSTEM}, {"L", DEP_LOCAL},       {"local", DEP_LOCAL},
                 {"N", DEP_NONE},        {"x", DEP_NONE},        {"", DEP_NONE}};
    // Case is ignored, and any other letter or an empty value means no dependencies.
    for (const auto& c : cases) EXPECT_EQ(dependency_mode_from(c.value), c.mode) << c.value;
}

TEST_F(GendepCommandLine, TableSizes) {
    const struct {
        const char* value;
        unsigned defines;
        std::int32_t strings;
    } cases[] = {
        {"8", 8192, 65536},
        {",32", 8192, 32768},
        {"64,16", 65535, 16384},
        {"100", 65535, 65536},
        {"0,0", 8192, 65536},
        {"-3,-1", 8192, 65536},
        {"1,99999999999", 1024, 2147482624},
    };
    for (const auto& c : cases) {
        // A fresh run restores the defaults, so a field that is missing or not positive shows up
        // as 8192 or 65536.
        run.fresh();
        // Sizes are given in units of 1024. For `64,16` the defines would be 65536 and are held to
        // 65535; the huge string size is held to 2147482624, the largest multiple of 1024 in a
        // signed 32-bit integer.
        apply_table_sizes(c.value);
        EXPECT_EQ(gendep_options().define_table_size, c.defines) << c.value;
        EXPECT_EQ(gendep_options().string_table_size, c.strings) << c.value;
    }
}

TEST_F(GendepCommandLine, DebugListOrsAndClears) {
    apply_debug_list("1,2");
    EXPECT_EQ(shared_settings().debug_flags, 3u);
    // Numbers are ORed in from left to right and 0 clears what came before, including the 3 left
    // by the previous call, so only the 8 remains.
    apply_debug_list("1024,0,8");
    EXPECT_EQ(shared_settings().debug_flags, 8u);
    apply_debug_list("0");
    EXPECT_EQ(shared_settings().debug_flags, 0u);
}

TEST_F(GendepCommandLine, OptionsThenDefinitionsThenProjectWords) {
    // -cd takes its value from the next word, while -fmk carries it in the same word. The first
    // word that is neither option nor definition, a.c, ends both kinds: Y=1 and -v after it are
    // project words.
    process_words({"gendep", "-cd", "s", "-fmk", "-Q", "CC=wcl", "X=a=b", "a.c", "Y=1", "-v"},
                  WordsOrigin::command_line);
    const GendepOptions& o = gendep_options();
    EXPECT_TRUE(o.c_mode);
    EXPECT_TRUE(o.quiet);
    EXPECT_FALSE(o.verbose);
    EXPECT_EQ(o.dependency_mode, DEP_SYSTEM);
    EXPECT_EQ(o.makefile_name, "mk");
    EXPECT_EQ(*macro_find("CC")->value, "wcl");
    EXPECT_EQ(macro_find("CC")->precedence, PREC_COMMAND_LINE);
    // A definition is split at its first equals sign.
    EXPECT_EQ(*macro_find("X")->value, "a=b");
    EXPECT_EQ(macro_find("Y"), nullptr);
    EXPECT_EQ(gendep_state().project_words, (std::vector<std::string>{"a.c", "Y=1", "-v"}));
    EXPECT_TRUE(gendep_state().project_words_from_command_line);
}

TEST_F(GendepCommandLine, MacroWordsAreExpandedAndTheirProjectWordsReplaceEarlierOnes) {
    // From a flags macro -b and its argument are consumed without effect and -z is ignored, but -l
    // counts.
    env.variables["GENDEP_FLAGS"] = "-b x.ini -z -l first.c";
    env.variables["GENDEP_SRCS"] = "-m $(PARTS)";
    macro_define("PARTS", std::string("b.c c.c"), MF_NONE, PREC_MAKEFILE);
    EXPECT_TRUE(process_macro_words("GENDEP_FLAGS", WordsOrigin::flags_macro));
    EXPECT_TRUE(gendep_options().library);
    EXPECT_FALSE(gendep_options().init_file.has_value());
    EXPECT_FALSE(gendep_options().ignore_flags);
    // Without project words of its own, the command line leaves first.c in place; the next list
    // that has some replaces it.
    process_words({"gendep", "-q"}, WordsOrigin::command_line);
    EXPECT_EQ(gendep_state().project_words, (std::vector<std::string>{"first.c"}));
    EXPECT_FALSE(gendep_state().project_words_from_command_line);
    EXPECT_TRUE(process_macro_words("GENDEP_SRCS", WordsOrigin::srcs_macro));
    EXPECT_TRUE(gendep_options().macro_replace);
    EXPECT_EQ(gendep_state().project_words, (std::vector<std::string>{"b.c", "c.c"}));
    EXPECT_FALSE(process_macro_words("UNSET_MACRO", WordsOrigin::srcs_macro));
}

TEST_F(GendepCommandLine, FirstPassTakesOnlyItsLetters) {
    // The value of -f has to be stepped over although the option is not taken: if mk were read as
    // a project word, -vz and -#1,2 behind it would be missed.
    first_option_pass({"gendep", "-b", "my.ini", "-f", "mk", "-vz", "-#1,2", "-x", "a.c"});
    const GendepOptions& o = gendep_options();
    EXPECT_EQ(o.init_file, "my.ini");
    EXPECT_TRUE(o.verbose);
    EXPECT_TRUE(o.ignore_flags);
    EXPECT_TRUE(o.makefile_name.empty());
    EXPECT_EQ(shared_settings().debug_flags, 3u);
}

}  // namespace
}  // namespace kivo::gendep
