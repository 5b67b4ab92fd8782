/*
 * Checks the macro table directly: which of several definitions of a name survives, how
 * environment variables enter the table, how names are matched and how appending joins values.
 * Most tests define macros and read them back through value(), which performs a real lookup. The
 * current location and the shared settings are global inputs that a test sets before the calls
 * they should affect.
 */
#include <gtest/gtest.h>

#include "shared/location.h"
#include "shared/macros.h"
#include "shared/settings.h"
#include "shared/shared_run.h"
#include "support/fake_environment.h"
#include "support/fresh_run.h"
#include "support/test_host.h"

namespace kivo {
namespace {

class MacroTableTest : public ::testing::Test {
protected:
    testing::FreshRun<SharedRun> run;
    std::string value(const char* name) {
        Macro* m = macro_lookup(name, true);
        return m && m->value ? *m->value : "<none>";
    }
    testing::FakeEnvironment env;
    testing::ScopedReporter reporter;
};

TEST_F(MacroTableTest, PrecedenceDecidesWhichDefinitionWins) {
    // macro_define records the current location as the origin, so it is set before each
    // definition.
    current_location() = {"command", 0};
    macro_define("CC", "x", MF_NONE, PREC_COMMAND_LINE);
    current_location() = {"makefile", 3};
    macro_define("CC", "y", MF_NONE, PREC_MAKEFILE);
    EXPECT_EQ(value("CC"), "x");
    // The losing definition must leave the origin alone as well as the value.
    EXPECT_STREQ(macro_lookup("CC", true)->where, "command");

    macro_define("A", "1", MF_NONE, PREC_MAKEFILE);
    macro_define("A", "2", MF_NONE, PREC_MAKEFILE);  // equal precedence replaces
    EXPECT_EQ(value("A"), "2");
    macro_define("status", "0", MF_NONE, PREC_INTERNAL);
    macro_define("status", "9", MF_NONE, PREC_MAKEFILE);
    EXPECT_EQ(value("status"), "0");
    macro_define("S", "low", MF_NONE, PREC_MAKEFILE);
    macro_define("S", "high", MF_NONE, PREC_INTERNAL);  // internal replaces anything
    EXPECT_EQ(value("S"), "high");
}

TEST_F(MacroTableTest, EnvironmentIsImportedOnFirstLookup) {
    env.variables["CC"] = "e";
    env.variables["PATH"] = "/bin";
    // A makefile definition outranks the environment, so m wins over e.
    macro_define("CC", "m", MF_NONE, PREC_MAKEFILE);
    EXPECT_EQ(value("CC"), "m");
    EXPECT_TRUE(macro_is_defined("PATH"));
    Macro* path = macro_find("PATH");
    // Stops the test here if nothing was found, since the checks below dereference the pointer.
    ASSERT_NE(path, nullptr);
    EXPECT_STREQ(path->where, "environ");
    EXPECT_EQ(path->precedence, PREC_ENVIRONMENT);
    // Imported once: a later change of the environment is not seen.
    env.variables["PATH"] = "/usr/bin";
    EXPECT_EQ(value("PATH"), "/bin");
}

TEST_F(MacroTableTest, EnvironmentOverrideKeepsTheEnvironmentValue) {
    // Under this setting the environment value ranks above a makefile definition, which reverses
    // the result of the previous test.
    shared_settings().env_override = true;
    env.variables["CC"] = "e";
    macro_define("CC", "m", MF_NONE, PREC_MAKEFILE);
    EXPECT_EQ(value("CC"), "e");
    EXPECT_EQ(macro_find("CC")->precedence, PREC_ENV_OVERRIDE);
}

TEST_F(MacroTableTest, NamesFoldCaseUntilNoIgnoreCase) {
    macro_define("CC", "upper", MF_NONE, PREC_MAKEFILE);
    EXPECT_EQ(value("cc"), "upper");
    shared_settings().ignore_case = false;
    // With case now significant this creates a second macro instead of replacing CC.
    macro_define("cc", "lower", MF_NONE, PREC_MAKEFILE);
    EXPECT_EQ(value("CC"), "upper");
    EXPECT_EQ(value("cc"), "lower");
    EXPECT_EQ(macro_find("cc")->name, "cc");
}

TEST_F(MacroTableTest, AppendKeepsOneSeparator) {
    macro_define("A", "a", MF_NONE, PREC_MAKEFILE);
    macro_append("A", " b", PREC_MAKEFILE);
    EXPECT_EQ(value("A"), "a b");
    macro_define("B", "a", MF_NONE, PREC_MAKEFILE);
    // Nothing is inserted when the added text has no leading white space, so a and b are joined to
    // ab.
    macro_append("B", "b", PREC_MAKEFILE);
    EXPECT_EQ(value("B"), "ab");
    macro_define("T", "a", MF_NONE, PREC_MAKEFILE);
    macro_append("T", " \tb", PREC_MAKEFILE);  // the last white space skipped is kept
    EXPECT_EQ(value("T"), "a\tb");
    macro_append("NEW", "  c", PREC_MAKEFILE);  // like =
    EXPECT_EQ(value("NEW"), "c");
    macro_define("C", "cmd", MF_NONE, PREC_COMMAND_LINE);
    macro_append("C", " more", PREC_MAKEFILE);  // lower precedence: ignored
    EXPECT_EQ(value("C"), "cmd");
    macro_define("N", std::nullopt, MF_NONE, PREC_MAKEFILE);
    // A macro without a value has nothing to be separated from, so the leading space is dropped as
    // for a new name.
    macro_append("N", " x", PREC_MAKEFILE);
    EXPECT_EQ(value("N"), "x");
}

TEST_F(MacroTableTest, NameIsCutAtWhiteSpace) {
    macro_define("NAME  ", "v", MF_NONE, PREC_MAKEFILE);
    // Only TWO becomes the name; the rest is ignored without an error.
    macro_define("TWO WORDS", "w", MF_NONE, PREC_MAKEFILE);
    EXPECT_EQ(value("NAME"), "v");
    EXPECT_EQ(value("TWO"), "w");
}

TEST_F(MacroTableTest, OriginIsInternalWithoutCurrentFile) {
    current_location() = {"makefile", 7};
    macro_define("X", "1", MF_NONE, PREC_MAKEFILE);
    // Without a file name the origin becomes internal, and the line number 9 is not taken over.
    current_location() = {nullptr, 9};
    macro_define("X", "2", MF_NONE, PREC_MAKEFILE);
    Macro* x = macro_find("X");
    EXPECT_STREQ(x->where, "internal");
    EXPECT_EQ(x->line, 7u);  // line keeps its old value
}

TEST_F(MacroTableTest, Queries) {
    macro_define("EMPTY", "", MF_NONE, PREC_MAKEFILE);
    macro_define("NOVALUE", std::nullopt, MF_NONE, PREC_MAKEFILE);
    macro_define("ABC", "abc", MF_NONE, PREC_MAKEFILE);
    EXPECT_TRUE(macro_is_null("UNKNOWN"));
    EXPECT_TRUE(macro_is_null("EMPTY"));
    EXPECT_TRUE(macro_is_null("NOVALUE"));
    EXPECT_FALSE(macro_is_null("ABC"));
    // Existing and having text are separate questions: NOVALUE is both null and defined.
    EXPECT_TRUE(macro_is_defined("NOVALUE"));
    EXPECT_FALSE(macro_is_defined("UNKNOWN"));
    EXPECT_EQ(macro_length("ABC"), 3u);
    // An unknown name has length 0 and is not an error.
    EXPECT_EQ(macro_length("UNKNOWN"), 0u);
}

TEST_F(MacroTableTest, NotFoundWarningOnlyUnderMacroWarnings) {
    // The warning needs both the debug flag and false as the second argument. The calls below add
    // these one at a time, and only the last meets both.
    macro_lookup("NOPE", false);
    EXPECT_TRUE(reporter.recorder.warnings.empty());
    shared_settings().debug_flags = DBG_MACRO_WARN;
    macro_lookup("NOPE", true);
    EXPECT_TRUE(reporter.recorder.warnings.empty());
    macro_lookup("NOPE", false);
    ASSERT_EQ(reporter.recorder.warnings.size(), 1u);
    EXPECT_EQ(reporter.recorder.warnings[0], "Macro `NOPE' not found");
}

TEST_F(MacroTableTest, MakeFlagMarksTheLookup) {
    macro_define("MAKE", "kmake", MF_MAKE, PREC_MAKEFILE);
    // Cleared after the definition, so that only the lookup below can have set it.
    macro_table().make_reference_seen = false;
    macro_lookup("MAKE", true);
    EXPECT_TRUE(macro_table().make_reference_seen);
}

}  // namespace
}  // namespace kivo
