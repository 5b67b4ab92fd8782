/*
 * Checks the macros that gendep defines for itself and where it looks for its init file. Values
 * are read back through the macro table, and a fresh run separates the cases within one test.
 */
#include <gtest/gtest.h>

#include <string>

#include "gendep/builtins.h"
#include "gendep_fixture.h"
#include "platform/process.h"

namespace kivo::gendep {
namespace {

using GendepBuiltins = GendepFixture;

// An undefined macro and one without a value give the same marker text, which keeps both apart
// from an empty string.
std::string value_of(const char* name) {
    const Macro* m = macro_find(name);
    return m && m->value ? *m->value : "<none>";
}

TEST_F(GendepBuiltins, ProgramNameAndOwnDefinitions) {
    // The directory and .exe are taken off the name; its case is kept only when the major version
    // is above 2.
    define_internal_macros("/usr/local/bin/GenDep.exe");
    define_gendep_builtins();
    EXPECT_EQ(value_of("GENDEP"), os_version().major > 2 ? "GenDep" : "gendep");
    EXPECT_EQ(macro_find("GENDEP")->precedence, PREC_MAKEFILE);
    EXPECT_EQ(macro_find("MAKE"), nullptr);
    EXPECT_EQ(value_of("CWD"), dir);
    EXPECT_EQ(value_of(".HDR.for"), R"(^[ \t]*[Ii][Nn][Cc][Ll][Uu][Dd][Ee][ \t]*['"]\(.*\)['"])");
    EXPECT_EQ(value_of(".HDR.pas"), R"({.*$$I[ \t]+\([^ \t}]*\))");
    EXPECT_EQ(value_of("GENDEPVERSION"), "307");
    EXPECT_EQ(value_of("OS"), "MSDOS");
    EXPECT_EQ(gendep_state().suffixes, (std::vector<std::string>{".exe", ".obj", ".c", ".asm", ".for"}));
}

TEST_F(GendepBuiltins, CHeaderPathFollowsTheFlagMacrosDefined) {
    define_c_header_path();
    EXPECT_EQ(value_of(".HDRPATH.c"), "$(@,D) $(CFLAGS,M^[/-]I,S///) | $(INCLUDE,;= )");

    run.fresh();
    env.variables["GENDEP_CGLOBAL"] = "/usr/include";
    macro_define("GENDEP_CFLAGS", std::string("-I."), MF_NONE, PREC_MAKEFILE);
    define_c_header_path();
    EXPECT_EQ(value_of(".HDRPATH.c"), "$(@,D) $(GENDEP_CFLAGS,M^[/-]I,S///) | $(GENDEP_CGLOBAL,;= )");

    run.fresh();
    macro_define(".HDRPATH.c", std::string("mine"), MF_NONE, PREC_MAKEFILE);
    define_c_header_path();
    EXPECT_EQ(value_of(".HDRPATH.c"), "mine");
}

// Sources are added from the weakest to the strongest and earlier ones stay in place, so each
// check shows the new one winning: INIT directories, a plain make.ini, KIVOMAKECFG, then the
// option.
TEST_F(GendepBuiltins, InitFileSearchOrder) {
    EXPECT_EQ(find_init_file(), std::nullopt);
    make_directory("a");
    write("a/make.ini", "");
    env.variables["INIT"] = dir + "/none;" + dir + "/a";
    EXPECT_EQ(find_init_file(), dir + "/a/make.ini");
    write("make.ini", "");
    EXPECT_EQ(find_init_file(), "make.ini");
    // A blank value still wins: the answer is an empty name, neither nullopt nor make.ini.
    env.variables["KIVOMAKECFG"] = " \t";
    EXPECT_EQ(find_init_file(), "");
    env.variables["KIVOMAKECFG"] = "  x.ini";
    EXPECT_EQ(find_init_file(), "x.ini");
    gendep_options().init_file = "b.ini";
    EXPECT_EQ(find_init_file(), "b.ini");
}

}  // namespace
}  // namespace kivo::gendep
