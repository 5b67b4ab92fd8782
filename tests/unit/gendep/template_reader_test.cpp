/*
 * Checks the reader of makefile text: special targets change shared settings, macro lines define
 * macros, and the lines read can be copied to a string. A ReadPass carries the reader's state
 * between calls, so one pass can be fed in several pieces.
 */
#include <gtest/gtest.h>

#include <string>

#include "gendep/template_reader.h"
#include "gendep_fixture.h"

namespace kivo::gendep {
namespace {

using GendepTemplateReader = GendepFixture;

TEST_F(GendepTemplateReader, SpecialTargetsChangeTheSettings) {
    // Existing entries show that new suffixes go in front: ".c .asm" ends up before ".exe .obj".
    gendep_state().suffixes = {".exe", ".obj"};
    ReadPass pass;
    read_lines(
        ".NOIG:\n"
        ".DEBUG: 8 ; ignored\n"
        ".MACRO_WARN :\n"
        ".GLOBAL_PATH:\n"
        ".MACRO_CHAR: @\n"
        ".REGEX_CHAR: ~\n"
        ".SUFFIXES: .c .asm\n"
        ".UNKNOWN: x\n"
        ".macro_char: %\n",
        nullptr, pass);
    // A reference, so the checks after the second read see the new values without fetching the
    // settings again.
    const SharedSettings& s = shared_settings();
    EXPECT_FALSE(s.ignore_case);
    EXPECT_EQ(s.debug_flags, 8u | DBG_MACRO_WARN);
    EXPECT_TRUE(s.global_path);
    EXPECT_EQ(s.macro_char, '@');  // names are compared with case
    EXPECT_EQ(s.regex_char, '~');
    EXPECT_EQ(gendep_state().suffixes, (std::vector<std::string>{".c", ".asm", ".exe", ".obj"}));
    // The last line read was a target line, which leaves the pass expecting commands; the macro
    // line "X = 1" ends that below.
    EXPECT_TRUE(pass.command_mode);

    // An empty .SUFFIXES clears the list instead of adding nothing, and ".DEBUG: 0" also clears
    // the bit set by .MACRO_WARN.
    read_lines(".IG:\n.DEBUG: 0\n.SUFFIXES:\nX = 1\n", nullptr, pass);
    EXPECT_TRUE(s.ignore_case);
    EXPECT_EQ(s.debug_flags, 0u);
    EXPECT_TRUE(gendep_state().suffixes.empty());
    EXPECT_FALSE(pass.command_mode);
}

TEST_F(GendepTemplateReader, DefinitionsAndTheCopy) {
    std::string copy;
    ReadPass pass;
    read_file_text("tpl",
                   "A = one  # c\n"
                   "A += two\n"
                   "B := [$(A)]\n"
                   "C=c:\\x=y\n"
                   "p: c:\\x\n"
                   "### Kivo Gendep: marker\n"
                   "D = after\n",
                   &copy, pass);
    // The comment and the blanks before it are not part of the value, yet the copy keeps the line
    // as written.
    EXPECT_EQ(*macro_find("A")->value, "one two");
    EXPECT_EQ(*macro_find("B")->value, "[one two]");
    // Only the first "=" separates name and value.
    EXPECT_EQ(*macro_find("C")->value, "c:\\x=y");
    EXPECT_EQ(macro_find("A")->where, std::string("tpl"));
    EXPECT_EQ(macro_find("B")->line, 3u);
    // The marker ends the reading: what follows is not defined, and neither it nor the marker
    // reaches the copy.
    EXPECT_EQ(macro_find("D"), nullptr);
    EXPECT_EQ(copy, "A = one  # c\nA += two\nB := [$(A)]\nC=c:\\x=y\np: c:\\x\n");

    // Without dependency generation the marker is a comment like others.
    gendep_options().dependency_mode = DEP_NONE;
    copy.clear();
    read_lines("### KIVO GENDEP: marker\nD = after\n", &copy, pass);
    EXPECT_EQ(*macro_find("D")->value, "after");
    EXPECT_EQ(copy, "### KIVO GENDEP: marker\nD = after\n");
}

}  // namespace
}  // namespace kivo::gendep
