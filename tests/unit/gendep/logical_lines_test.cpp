/*
 * Checks LineReader, which joins physical lines into logical ones and returns each both as raw
 * text, for copying unchanged, and as interpreted text without comment, line end or continuation.
 * Line numbers refer to the start of each logical line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gendep/logical_lines.h"

namespace kivo::gendep {
namespace {

struct LineCase {
    const char* input;
    std::vector<std::string> raw;
    std::vector<std::string> text;
};

TEST(GendepLogicalLines, RawAndInterpretedText) {
    // Byte 0x1A ends the input, so B=2 is never returned; its literal is split because the hex
    // escape would otherwise swallow the B. A backslash at the very end of the input has nothing
    // to join and stays in the text.
    const LineCase cases[] = {
        {"A = 1   # note\n", {"A = 1   # note\n"}, {"A = 1"}},
        {"A = a\\\n   b\n", {"A = a\\\n   b\n"}, {"A = a   b"}},
        {"X = a\\#b\n", {"X = a\\#b\n"}, {"X = a\\#b"}},
        // A comment continues over an escaped line feed.
        {"# c \\\nstill\nB=2\n", {"# c \\\nstill\n", "B=2\n"}, {"", "B=2"}},
        // An escaped backslash escapes nothing: the line ends.
        {"X = a\\\\\nY=1\n", {"X = a\\\\\n", "Y=1\n"}, {"X = a\\\\", "Y=1"}},
        {"A=1\r\nB=2", {"A=1\r\n", "B=2"}, {"A=1", "B=2"}},  // the copy keeps CR LF
        {"A=1\n\x1a"
         "B=2\n",
         {"A=1\n"},
         {"A=1"}},
        {"\tcmd  \n\n", {"\tcmd  \n", "\n"}, {"\tcmd", ""}},
        {"trailing\\", {"trailing\\"}, {"trailing\\"}},
    };
    for (const LineCase& c : cases) {
        LineReader reader(c.input);
        LogicalLine line;
        std::vector<std::string> raw, text;
        while (reader.next(line)) {
            raw.push_back(line.raw);
            text.push_back(line.text);
        }
        EXPECT_EQ(raw, c.raw) << c.input;
        EXPECT_EQ(text, c.text) << c.input;
    }
}

TEST(GendepLogicalLines, LinesAreNumberedFromTheirFirstPhysicalLine) {
    LineReader reader("a \\\nb \\\nc\nd\n");
    LogicalLine line;
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(line.first_line, 1u);
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(line.first_line, 4u);
    EXPECT_FALSE(reader.next(line));
}

}  // namespace
}  // namespace kivo::gendep
