/*
 * Checks the command-line parser by turning its result back into a compact text and comparing that
 * with the expected one. The two describe() functions call each other, because a stage may hold a
 * group, which is itself a command list. Each line is parsed in the DOS and the OS/2 flavour,
 * since operators such as "&" exist only in the latter. Further tests cover the source text kept
 * for each stage and the limit on nested groups.
 */
#include "kcmd/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace kivo {
namespace {

// Declared ahead because the version for a stage calls it for groups, while its own body calls the
// version for a stage.
std::string describe(const CommandList& list);

// Writes plain text in square brackets and a group in round ones, followed by the redirections in
// their stored order. The brackets make blanks kept at either end visible.
std::string describe(const Stage& stage) {
    std::string out = stage.group.empty() ? "[" + stage.text + "]" : "(" + describe(stage.group.front()) + ")";
    for (const auto& r : stage.redirections) {
        switch (r.kind) {
            case RedirectKind::input: out += " <"; break;
            case RedirectKind::output: out += " >"; break;
            case RedirectKind::append: out += " >>"; break;
            case RedirectKind::error_output: out += " 2>"; break;
            case RedirectKind::error_append: out += " 2>>"; break;
            case RedirectKind::error_to_output: out += " 2>&1"; break;
        }
        // For "2>&1" the name is empty, so nothing follows the operator in the expected texts.
        out += r.name;
    }
    return out;
}

std::string describe(const CommandList& list) {
    std::string out;
    for (const auto& item : list.items) {
        if (!out.empty()) {
            // Indexed by the enum's value, so the order here must stay that of the joint
            // enumerators. The first item's joint is not shown, as nothing stands before it.
            static const char* const joints[] = {" & ", " && ", " || "};
            out += joints[static_cast<int>(item.joint)];
        }
        for (size_t i = 0; i < item.pipeline.stages.size(); ++i)
            out += (i ? " | " : "") + describe(item.pipeline.stages[i]);
    }
    return out;
}

// Folds a refused line into the word "error", so that one table can hold good and bad lines.
std::string parsed(const char* line, Flavour flavour) {
    auto list = parse_command_line(line, flavour);
    return list ? describe(*list) : "error";
}

struct Case {
    const char* line;
    const char* dos;  // parsed structure in the DOS flavour
    const char* os2;  // and in the OS/2 flavour (nullptr: the same)
};

TEST(KcmdCommandLine, ParsedStructure) {
    // A redirection is cut out of the text around it: "echo hi>>log tail" leaves "echo hi tail".
    // The 2 of "2>" counts only as a word of its own, so "echo a2>x" sends the normal output of
    // "echo a2" to x. On DOS "||" reads as two pipes with an empty stage between them, which makes
    // "a && b || c & d" an error there. A stage with only a redirection is accepted, as "> made"
    // shows.
    const Case cases[] = {
        // Words and backslashes stay as written; trailing blanks only go
        // before an operator.
        {"link os2\\unzip.def /map", "[link os2\\unzip.def /map]", nullptr},
        {"echo hi  ", "[echo hi  ]", nullptr},
        // Redirections, with the blanks before them.
        {"echo hi > out.txt", "[echo hi] >out.txt", nullptr},
        {"echo hi>>log tail", "[echo hi tail] >>log", nullptr},
        {"<in sort >out", "[ sort] <in >out", nullptr},
        {"cc x.c 2>err.txt", "[cc x.c] 2>err.txt", nullptr},
        {"cc x.c 2>>err > all 2>&1", "[cc x.c] 2>>err >all 2>&1", nullptr},
        {"echo a2>x", "[echo a2] >x", nullptr},
        {">\"my file\" echo", "[ echo] >my file", nullptr},
        {"> made", "[] >made", nullptr},
        // Quotes hide operators; a quote after an odd run of backslashes is
        // a literal one, after an even run it groups.
        {"echo \"a > b | c\" x", "[echo \"a > b | c\" x]", nullptr},
        {"say \\\"a | b\\\"", "[say \\\"a] | [b\\\"]", nullptr},
        {"say \\\\\"a | b\"", "[say \\\\\"a | b\"]", nullptr},
        // Pipes.
        {"echo x | sort | more", "[echo x] | [sort] | [more]", nullptr},
        {"type a|find \"x\">out", "[type a] | [find \"x\"] >out", nullptr},
        // `&`, `&&`, `||` and groups: OS/2 only; ordinary text on DOS.
        {"a && b || c & d", "error", "[a] && [b] || [c] & [d]"},
        {"a & b && c", "[a & b && c]", "[a] & [b] && [c]"},
        {"echo a &", "[echo a &]", "[echo a]"},
        {"(a & b) > out | sort", "[(a & b)] >out | [sort]", "([a] & [b]) >out | [sort]"},
        {"(a | (b || c)) 2>&1", "error", "([a] | ([b] || [c])) 2>&1"},
        {"echo (x) & echo y)", "[echo (x) & echo y)]", "[echo (x)] & [echo y)]"},
        {"echo \"&&\" && x", "[echo \"&&\" && x]", "[echo \"&&\"] && [x]"},
        // Syntax errors.
        {"x >", "error", nullptr},
        {"x < | y", "error", nullptr},
        {"x 2>", "error", nullptr},
        {"| x", "error", nullptr},
        {"x |", "error", nullptr},
        {"x | | y", "error", nullptr},
        {"a &&", "[a &&]", "error"},
        {"&& a", "[&& a]", "error"},
        {"(a", "[(a]", "error"},
        {"(a) b", "[(a) b]", "error"},
        {"()", "[()]", "error"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parsed(c.line, Flavour::dos), c.dos) << c.line;
        // A null os2 entry means that both flavours agree, so the DOS text is expected again.
        EXPECT_EQ(parsed(c.line, Flavour::os2), c.os2 ? c.os2 : c.dos) << c.line;
    }
}

TEST(KcmdCommandLine, StageSourceIsTheTextAsWritten) {
    // Unlike the text, the source of a stage keeps its redirections and brackets. Only the blanks
    // around the pipes are dropped; those inside stay.
    auto list = parse_command_line("echo a >x |  (b & c) 2>&1  | d", Flavour::os2);
    ASSERT_TRUE(list);
    const auto& stages = list->items.front().pipeline.stages;
    // Stops the test before the indexing below could run past the end.
    ASSERT_EQ(stages.size(), 3u);
    EXPECT_EQ(stages[0].source, "echo a >x");
    EXPECT_EQ(stages[1].source, "(b & c) 2>&1");
    EXPECT_EQ(stages[2].source, "d");
}

TEST(KcmdCommandLine, GroupsNestBoundedly) {
    // Exactly the permitted depth, with every bracket closed, must still parse.
    std::string deep(MAX_GROUP_DEPTH, '(');
    deep += "x" + std::string(MAX_GROUP_DEPTH, ')');
    EXPECT_TRUE(parse_command_line(deep, Flavour::os2));
    // Never closed, so it is an error at any depth; what matters is that the parser returns that
    // error instead of recursing 100000 levels and exhausting the stack.
    std::string deeper(100000, '(');
    EXPECT_FALSE(parse_command_line("(" + deep + ")", Flavour::os2));
    EXPECT_FALSE(parse_command_line(deeper, Flavour::os2));
}

}  // namespace
}  // namespace kivo
