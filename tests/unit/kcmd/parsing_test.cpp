/*
 * Checks the small text functions of the command interpreter one by one, from its own arguments to
 * the lines of a batch file. They cover finding the command to run, splitting off its name and
 * words, expanding percent forms, reading IF conditions, and applying rename patterns and
 * redirection names. Most tests are tables of input and expected output, and none runs a command.
 * One test joins arguments to a line and splits it again, to show that the two directions agree.
 */
#include <gtest/gtest.h>

#include "kcmd/batch_expand.h"
#include "kcmd/condition.h"
#include "kcmd/interpreter.h"
#include "kcmd/invocation.h"
#include "kcmd/line_parse.h"
#include "kcmd/name_pattern.h"
#include "kcmd/redirections.h"
#include "platform/command_tail.h"

namespace kivo {
namespace {

using Words = std::vector<std::string>;

TEST(KcmdInvocation, SwitchAndJoining) {
    // A single argument is already a complete line and passes unchanged, double blanks included.
    // Several arguments are joined, and there a word with a blank or an empty word needs quotes to
    // survive.
    EXPECT_EQ(command_from_arguments({"/C", "echo a  b"}), "echo a  b");
    EXPECT_EQ(command_from_arguments({"-c", "echo", "a b", "", "x"}), "echo \"a b\" \"\" x");
    EXPECT_EQ(command_from_arguments({"/cecho", "hi"}), "echo hi");
    // The switch without a command gives an empty line, whereas a missing or different switch
    // gives nullopt.
    EXPECT_EQ(command_from_arguments({"-C"}), "");
    EXPECT_EQ(command_from_arguments({"/K", "x"}), std::nullopt);
    EXPECT_EQ(command_from_arguments({}), std::nullopt);
}

TEST(KcmdInvocation, QuotingUndoesTheRuntimeSplitting) {
    struct Case {
        const char* word;
        const char* quoted;
    };
    for (Case c : {Case{"plain", "plain"},
                   {"a b", "\"a b\""},
                   {"say \"x\"", "\"say \\\"x\\\"\""},
                   {"dir\\ x\\", "\"dir\\ x\\\\\""},
                   {"q\\\"", "\"q\\\\\\\"\""}})
        EXPECT_EQ(quote_argument(c.word), c.quoted) << c.word;
}

// make passes the line as a command tail that is split into words; the
// joined line must split into the same words again.
TEST(KcmdInvocation, JoinedLineSplitsIntoTheSameWords) {
    // Picks the words that are easily lost or merged: inner blanks, an empty word, quotes, a
    // backslash at the end and a tab.
    for (Words words : {Words{"echo", "a  b"}, Words{"x", "", "y"}, Words{"say", "\"hi\""},
                        Words{"c:\\dir x\\", "q\\\""}, Words{"tab\there", "x"}}) {
        Words args = {"-C"};
        args.insert(args.end(), words.begin(), words.end());
        auto line = command_from_arguments(args);
        ASSERT_TRUE(line);
        EXPECT_EQ(split_command_tail(*line), words) << *line;
    }
}

TEST(KcmdLineParse, CommandNames) {
    struct Case {
        const char* line;
        const char* name;
        const char* rest;
    };
    // The name is the leading run of letters and digits, put in lower case. The rest keeps its
    // first character, so "cd.." and "del>x" work without a blank.
    for (Case c : {Case{"echo hi", "echo", " hi"},
                   {"ECHO.", "echo", "."},
                   {"cd..", "cd", ".."},
                   {"cd\\src", "cd", "\\src"},
                   {"md5sum x", "md5sum", " x"},
                   {"del>x", "del", ">x"},
                   {"if \"a\"==\"a\" x", "if", " \"a\"==\"a\" x"},
                   {"", "", ""}}) {
        CommandHead head = split_command_name(c.line);
        EXPECT_EQ(head.name, c.name) << c.line;
        EXPECT_EQ(head.rest, c.rest) << c.line;
    }
    EXPECT_TRUE(is_internal_command("rmdir"));
    // The whole name must match; beginning with "cd" is not enough.
    EXPECT_FALSE(is_internal_command("cdx"));
}

TEST(KcmdLineParse, BatchNames) {
    for (const char* yes : {"x.bat", "MK01.BAT", "dir\\y.Bat", "a.b/c.bat"}) EXPECT_TRUE(is_batch_name(yes)) << yes;
    // The suffix must be the last one, belong to the file and not to a directory, and have a name
    // before it.
    for (const char* no : {"x.bat.txt", ".bat", "bat", "x.batch", "x.bat/y"}) EXPECT_FALSE(is_batch_name(no)) << no;
    // A redirection sign ends the word just as a blank does. Quotes protect blanks and stay in the
    // result.
    EXPECT_EQ(first_word("run.bat>out a"), "run.bat");
    EXPECT_EQ(first_word("\"a b.bat\" c"), "\"a b.bat\"");
}

TEST(KcmdLineParse, Words) {
    // The flag says whether quotes are kept. Comma, semicolon and equals sign separate like
    // blanks, but not inside quotes.
    EXPECT_EQ(split_words(" a,b;c=d  \"e f\" ", false), (Words{"a", "b", "c", "d", "e f"}));
    EXPECT_EQ(split_words("\"e f\"g x", true), (Words{"\"e f\"g", "x"}));
    EXPECT_EQ(split_words("   ", false), Words{});
}

TEST(KcmdRedirections, NulDevice) {
    // The device is recognised without case and whatever the directory, extension or colon, as on
    // DOS; "nulx.txt" is an ordinary file.
    for (const char* nul : {"nul", "NUL", "nul:", "sub\\Nul.txt"}) EXPECT_EQ(redirection_target(nul), "/dev/null");
    for (const char* file : {"null", "nulx.txt", "out"}) EXPECT_EQ(redirection_target(file), file);
}

TEST(KcmdBatchExpand, PercentForms) {
    Words args = {"run.bat", "one", "two"};
    // Knows one variable and answers nullopt for others, which must expand to nothing.
    VariableLookup lookup = [](std::string_view name) -> std::optional<std::string> {
        if (name == "HOME") return std::string("/h");
        return std::nullopt;
    };
    struct Case {
        const char* line;
        const char* expanded;
    };
    // The line is read once from left to right, and results are not expanded again: "%%HOME%%"
    // gives "%HOME%" and stops there. In "a%%%1" the first two signs make one "%" and the third
    // starts "%1". A lone "%" vanishes, and so does an argument beyond the last.
    for (Case c : {Case{"%0 %1 %2 [%3]", "run.bat one two []"},
                   {"100%%", "100%"},
                   {"%HOME%/x", "/h/x"},
                   {"[%UNSET%]", "[]"},
                   {"50% off", "50 off"},
                   {"%1%HOME%", "one/h"},
                   {"%", ""},
                   {"%%HOME%%", "%HOME%"},
                   {"a%%%1", "a%one"}})
        EXPECT_EQ(expand_batch_line(c.line, args, lookup), c.expanded) << c.line;
}

TEST(KcmdCondition, Forms) {
    // The text starts right after the word "if", hence the leading blank.
    auto c = parse_condition(" not errorlevel 2 goto end");
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->negate);
    EXPECT_EQ(c->kind, Condition::Kind::errorlevel);
    EXPECT_EQ(c->level, 2);
    EXPECT_EQ(c->command, "goto end");

    c = parse_condition(" EXIST \"my file\" del x");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->kind, Condition::Kind::exist);
    // The file name loses its quotes, while the two sides of "==" below keep theirs, so that ""
    // can be compared with "".
    EXPECT_EQ(c->left, "my file");
    EXPECT_EQ(c->command, "del x");

    struct Equal {
        const char* text;
        const char* left;
        const char* right;
        const char* command;
    };
    // An empty left side is allowed, and an "==" inside quotes belongs to the operand.
    for (Equal e : {Equal{" \"\"==\"\" echo e", "\"\"", "\"\"", "echo e"},
                    {" a == b x", "a", "b", "x"},
                    {" ==b x", "", "b", "x"},
                    {" \"a==b\"==c x", "\"a==b\"", "c", "x"}}) {
        c = parse_condition(e.text);
        ASSERT_TRUE(c) << e.text;
        EXPECT_EQ(c->kind, Condition::Kind::equal);
        EXPECT_EQ(c->left, e.left) << e.text;
        EXPECT_EQ(c->right, e.right) << e.text;
        EXPECT_EQ(c->command, e.command) << e.text;
    }
    // A condition without a command is refused, and so is a level too large to hold, rather than
    // being cut to some other number.
    for (const char* bad :
         {"", " errorlevel 1", " errorlevel x echo", " errorlevel 99999999999 x", " exist", " not", " a b", " a==b"})
        EXPECT_FALSE(parse_condition(bad)) << bad;
}

TEST(KcmdNamePattern, DosRules) {
    struct Case {
        const char* pattern;
        const char* name;
        const char* result;
    };
    // Name and extension are matched separately, split at the last dot. "?" takes the character at
    // its own position, so "x?z" on "abc" gives "xbz", and gives nothing past the end. "*" takes
    // the rest from its position: "a*" on "xyz" gives "ayz". A pattern without an extension drops
    // the one of the file.
    for (Case c : {Case{"*.bak", "foo.c", "foo.bak"},
                   {"*.*", "foo.c", "foo.c"},
                   {"x?z.*", "abc.txt", "xbz.txt"},
                   {"a*.c", "xyz.h", "ayz.c"},
                   {"*", "foo.c", "foo"},
                   {"*.o", "noext", "noext.o"},
                   {"????.c", "ab.h", "ab.c"},
                   {"*.gz", "a.tar.gz", "a.tar.gz"}})
        EXPECT_EQ(apply_name_pattern(c.pattern, c.name), c.result) << c.pattern << " " << c.name;
}

TEST(KcmdBatch, LinesOfTheFile) {
    // Both line endings count, an empty line is kept, and the last line needs no line ending.
    EXPECT_EQ(batch_lines("a\r\nb\n\nc"), (Words{"a", "b", "", "c"}));
    // Reading stops at the 0x1A character. The literal is split because a following "b" would be
    // taken as another hex digit of the escape.
    EXPECT_EQ(batch_lines("a\n\x1a"
                          "b\n"),
              Words{"a"});
    // An empty file has no lines, not one empty line.
    EXPECT_EQ(batch_lines(""), Words{});
}

}  // namespace
}  // namespace kivo
