/*
 * Checks the text that make generates for running commands: batch files built from a command line,
 * and response files that hold the arguments of a linker or librarian. The response kind is chosen
 * from the program name and the length of the line, and the layout is then written for that kind.
 * The last test covers taking an output file name off an argument string.
 */
#include <gtest/gtest.h>

#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "make/core/targets.h"
#include "make/exec/batch.h"
#include "make/exec/launch.h"
#include "make/exec/response.h"
#include "shared/macros.h"
#include "support/fresh_run.h"

namespace kivo {
namespace {

class BatchResponseTest : public ::testing::Test {
protected:
    void SetUp() override { make_state().dos_version = 600; }
    testing::FreshRun<MakeRun> run;
};

TEST_F(BatchResponseTest, GroupBecomesCheckedCommands) {
    std::string text;
    std::vector<std::string> responses;
    // The minus before cc drops its errorlevel check, run.bat gets a call so that control comes
    // back, and the escaped semicolon stays in the argument instead of splitting the line.
    ASSERT_TRUE(batch_text("cd sub; -cc x.c ;run.bat a\\;b", ';', text, responses, false));
    EXPECT_EQ(text,
              "@echo off\nset MAKE_EEK=\n"
              "cd sub\nif errorlevel 1 goto make_end\n"
              "cc x.c \n"
              "call run.bat a;b\nif errorlevel 1 goto make_end\n"
              "erase %MAKE_ERR%\n:make_end\n");
    EXPECT_TRUE(responses.empty());
}

TEST_F(BatchResponseTest, OldSystemsAndOverlayChangeTheFrame) {
    // Version 320 gets echo off without the leading @. With overlay_exec set, the batch file
    // erases itself by name, after the label so that a failed command gets there too.
    make_state().dos_version = 320;
    launch_state().overlay_exec = true;
    batch_state().batch_file = "mkABCDEF.bat";
    std::string text;
    std::vector<std::string> responses;
    batch_text("prog", 0, text, responses, false);
    EXPECT_EQ(text, "echo off\nset MAKE_EEK=\nprog \nif errorlevel 1 goto make_end\n:make_end\nerase mkABCDEF.bat\n");
}

TEST_F(BatchResponseTest, ResponseKindByProgramName) {
    setup_response_targets();
    // With 130 more characters the link line needs a response file, whereas lib gets one even for
    // a short line.
    std::string long_args(130, 'x');
    EXPECT_EQ(response_kind("  lib my.lib -+a.obj;").kind, RESPONSE_LIBRARIAN);
    EXPECT_EQ(response_kind("c:\\bin\\LIB.EXE my.lib").kind, RESPONSE_LIBRARIAN);
    EXPECT_EQ(response_kind("link a.obj;").kind, RESPONSE_NONE);  // short: no file
    EXPECT_EQ(response_kind("link " + long_args).kind, RESPONSE_LINKER);
    EXPECT_EQ(response_kind("datemark " + long_args).kind, RESPONSE_LINKER);
    EXPECT_EQ(response_kind("link @old.rsp " + long_args).kind, RESPONSE_NONE);
    EXPECT_EQ(response_kind("cc " + long_args).kind, RESPONSE_NONE);
    EXPECT_EQ(response_kind("  lib x").line, "lib x");
}

TEST_F(BatchResponseTest, LibrarianLayout) {
    std::string text;
    // The operator -+ is given once but written again before b.obj, and the option stays on the
    // first line with the library name.
    ASSERT_TRUE(response_text(RESPONSE_LIBRARIAN, "my.lib /PAGE:32 -+a.obj b.obj;", text));
    EXPECT_EQ(text, "my.lib /PAGE:32 &\n-+ a.obj -+ b.obj; \n");
    text.clear();
    ASSERT_TRUE(response_text(RESPONSE_LIBRARIAN, "my.lib -a.obj, list.lst, new.lib", text));
    EXPECT_EQ(text, "my.lib &\n- a.obj \nlist.lst\nnew.lib\n");
}

TEST_F(BatchResponseTest, LinkerLayoutWrapsAtFiftyColumns) {
    std::string text;
    std::string objects;
    // Each name with its joining sign takes 14 columns: three make 42, and the fourth passes 50
    // and ends the line. The empty field between two commas becomes an empty line.
    for (int i = 0; i < 8; ++i) objects += "module" + std::to_string(i) + ".obj+";
    objects += "last.obj";
    ASSERT_TRUE(response_text(RESPONSE_LINKER, objects + ",prog.exe,,libs.lib;", text));
    EXPECT_EQ(text,
              "module0.obj + module1.obj + module2.obj + module3.obj +\n"
              "module4.obj + module5.obj + module6.obj + module7.obj +\n"
              "last.obj \n"
              "prog.exe \n"
              "\n"
              "libs.lib; \n");
    EXPECT_FALSE(response_text(3, "x", text));
}

TEST_F(BatchResponseTest, ShellCommandsAndBatchNames) {
    EXPECT_TRUE(is_shell_command("cd"));
    EXPECT_TRUE(is_shell_command("CD"));
    EXPECT_TRUE(is_shell_command("x.BAT"));
    EXPECT_FALSE(is_shell_command("cdx"));
    EXPECT_FALSE(is_shell_command("echo"));
    EXPECT_TRUE(has_batch_suffix("run.bat"));
    EXPECT_FALSE(has_batch_suffix("run.bat.x"));
}

}  // namespace
}  // namespace kivo

#include "make/exec/os2.h"

namespace kivo {
namespace {

TEST(Os2Redirection, TextIsCutAtTheFirstUnescapedGreaterSign) {
    // The escaped sign keeps its backslash, and the blank before the cut stays in arguments, which
    // is changed in place.
    std::string arguments = "a.obj \\> b.obj,prog.exe >link.map";
    EXPECT_EQ(os2_split_redirection(arguments), "link.map");
    EXPECT_EQ(arguments, "a.obj \\> b.obj,prog.exe ");
    std::string plain = "a.obj,prog.exe;";
    EXPECT_EQ(os2_split_redirection(plain), "");
    EXPECT_EQ(plain, "a.obj,prog.exe;");
}

}  // namespace
}  // namespace kivo
