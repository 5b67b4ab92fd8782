/*
 * Checks how a command string is split into words and how words are joined into one string; the
 * two are not inverses, since joining adds no quotes.
 */
#include <gtest/gtest.h>

#include "platform/command_tail.h"

namespace kivo {
namespace {

using Words = std::vector<std::string>;

TEST(CommandTailTest, SplitsByTheDosRuntimeRules) {
    struct Case {
        const char* tail;
        Words words;
    } cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"a  b\tc", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"x\"a b\"y", {"xa by"}},
        {"\"\"", {""}},
        {"a\\\"b", {"a\"b"}},          // \" is a quote
        {"a\\\\\"b c\"", {"a\\b c"}},  // \\" is a backslash, then grouping
        {"a\\\\\\\"b", {"a\\\"b"}},    // \\\" is a backslash and a quote
        {"c:\\dir\\file.c", {"c:\\dir\\file.c"}},
        {"\"open to the end", {"open to the end"}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_command_tail(c.tail), c.words) << c.tail;
}

TEST(CommandTailTest, JoinsWithSingleBlanks) {
    EXPECT_EQ(join_command_tail({}), "");
    // The empty word keeps its place as two blanks in a row, and "b c" goes in bare, so splitting
    // the result would give a, b and c.
    EXPECT_EQ(join_command_tail({"a", "", "b c"}), "a  b c");
}

}  // namespace
}  // namespace kivo
