/*
 * Checks what the make driver sets up before it reads a makefile: the search for a file along a
 * path list, the macros and interpreter settings made by init_builtins, and the numbered built-in
 * makefile lines. The path tests work on real files below a temporary directory that is also the
 * working directory, so relative path elements resolve there. The macro tests use a new run and a
 * fake environment, whose variables must be set before init_builtins reads them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "make/driver/builtins.h"
#include "shared/macros.h"
#include "shared/settings.h"
#include "support/fake_environment.h"
#include "support/fresh_run.h"
#include "support/test_host.h"

namespace kivo {
namespace {

namespace fs = std::filesystem;

// A missing extension and an empty one count as the same kind.
TEST(ExtensionKind, ClassifiesWithoutCase) {
    EXPECT_EQ(extension_kind(std::nullopt), FileKind::no_extension);
    EXPECT_EQ(extension_kind(""), FileKind::no_extension);
    EXPECT_EQ(extension_kind(".bat"), FileKind::batch);
    EXPECT_EQ(extension_kind(".BAT"), FileKind::batch);
    EXPECT_EQ(extension_kind(".com"), FileKind::com);
    EXPECT_EQ(extension_kind(".Exe"), FileKind::executable);
    EXPECT_EQ(extension_kind(".txt"), FileKind::other);
}

class FindOnPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // directory.
        root = fs::temp_directory_path() / ("kivo-path-" + std::to_string(::getpid()));
        fs::create_directories(root / "a");
        fs::create_directories(root / "b");
        saved = fs::current_path();
        fs::current_path(root);
    }
    void TearDown() override {
        // The working directory belongs to the whole process, so it is put back for later tests,
        // and before the directory it points to is removed.
        fs::current_path(saved);
        fs::remove_all(root);
    }
    void make_file(const fs::path& p, bool executable = false) {
        std::ofstream(p) << "x";
        if (executable) fs::permissions(p, fs::perms::owner_exec, fs::perm_options::add);
    }
    fs::path root, saved;
};

TEST_F(FindOnPathTest, ExactModeTriesEachElementInOrder) {
    make_file(root / "b" / "make.ini");
    // The search tries a, then the working directory for the empty element, then b, the first
    // place that has the file.
    PathMatch m = find_on_path("a;;b", "make.ini", false);
    EXPECT_EQ(m.kind, FileKind::other);
    EXPECT_EQ(m.path, "b/make.ini");
    make_file(root / "make.ini");
    EXPECT_EQ(find_on_path("a;;b", "make.ini", false).path, "make.ini");  // the empty element
    EXPECT_EQ(find_on_path(std::nullopt, "make.ini", false).kind, FileKind::none);
}

TEST_F(FindOnPathTest, DosStyleDirectoriesKeepTheirSeparator) {
    fs::create_directories(root / "c" / "d");
    make_file(root / "c" / "d" / "x.ini");
    // The separator added follows the style of the element: a backslash after "c\d", and none
    // after "c/d/", which already ends in one. The returned text keeps the backslashes although
    // the file was found in c/d on disk.
    EXPECT_EQ(find_on_path("c\\d", "x.ini", false).path, "c\\d\\x.ini");
    EXPECT_EQ(find_on_path("c/d/", "x.ini", false).path, "c/d/x.ini");
}

TEST_F(FindOnPathTest, ProgramModeFindsProgramsOnly) {
    make_file(root / "a" / "tool.txt");
    make_file(root / "a" / "plain");  // not executable: no program
    make_file(root / "b" / "TOOL.EXE");
    make_file(root / "b" / "run", true);
    // tool.txt in a is passed over, as .txt is no program extension, and the search goes on to b.
    // The path returned has the spelling that was tried, not the one on disk.
    EXPECT_EQ(find_on_path("a;b", "tool", true).kind, FileKind::executable);
    EXPECT_EQ(find_on_path("a;b", "tool", true).path, "b/tool.exe");  // case-insensitive lookup
    EXPECT_EQ(find_on_path("a;b", "tool.txt", true).kind, FileKind::none);
    // Without an extension the execute permission decides: plain lacks it and is no match, run has
    // it.
    EXPECT_EQ(find_on_path("a;b", "plain", true).kind, FileKind::none);
    EXPECT_EQ(find_on_path("a;b", "run", true).kind, FileKind::executable);
    make_file(root / "a" / "tool.bat");
    EXPECT_EQ(find_on_path("a;b", "tool", true).kind, FileKind::batch);  // an earlier directory wins
}

class InitBuiltinsTest : public ::testing::Test {
protected:
    testing::FreshRun<MakeRun> run;
    testing::FakeEnvironment env;
};

TEST_F(InitBuiltinsTest, MakeIsTheProgramNameWithoutDirectoryAndExtension) {
    init_builtins("c:\\tools\\MAKE.EXE");
    EXPECT_EQ(*macro_lookup("MAKE", true)->value, "MAKE");
    EXPECT_TRUE(macro_lookup("MAKE", true)->flags & MF_MAKE);
    // Starts again with an empty macro table, so the second value cannot be a leftover of the
    // first call.
    run.fresh();
    init_builtins("/usr/local/bin/kmake");
    EXPECT_EQ(*macro_lookup("MAKE", true)->value, "kmake");
}

TEST_F(InitBuiltinsTest, InternalMacrosAndInterpreter) {
    env.variables["COMSPEC"] = "/bin/kcmd";
    init_builtins("kmake");
    EXPECT_EQ(*macro_lookup("status", true)->value, "none yet");
    EXPECT_EQ(macro_lookup("status", true)->precedence, PREC_INTERNAL);
    EXPECT_EQ(*macro_lookup("RETURN", true)->value, "\n");
    EXPECT_EQ(*macro_lookup("d", true)->value, "defined");
    EXPECT_TRUE(macro_lookup("?", true)->flags & MF_NEWER);
    // The macro exists but has no value, which differs from an empty one: there is no current
    // target yet.
    EXPECT_FALSE(macro_lookup("@", true)->value.has_value());
    // The saved pointer must be the record in the macro table itself, not a copy of it.
    EXPECT_EQ(builtin_state().dynamic.status, macro_find("status"));
    EXPECT_EQ(builtin_state().interpreter, "/bin/kcmd");
    EXPECT_EQ(builtin_state().interpreter_switch, "-C");
    env.variables["SWITCHAR"] = "/";
    // A second call in the same run replaces the switch. Its first character comes from SWITCHAR,
    // with "-" used when that is not set.
    init_builtins("kmake");
    EXPECT_EQ(builtin_state().interpreter_switch, "/C");
}

TEST(BuiltinLines, ThirtyLinesInOrder) {
    EXPECT_STREQ(builtin_line(1), ".SUFFIXES: .lib .exe .obj .c .asm");
    EXPECT_STREQ(builtin_line(4), "*B=$(*,B)");
    EXPECT_STREQ(builtin_line(23), "@R=$(@,R)");
    EXPECT_STREQ(builtin_line(26), "OS=MSDOS");
    EXPECT_STREQ(builtin_line(30), ".obj.exe:;$(LINKER) $<,$@ $(LDFLAGS);");
    EXPECT_EQ(builtin_line(31), nullptr);
}

}  // namespace
}  // namespace kivo
