/*
 * Checks how LineReader turns raw text into logical lines with comments removed and continuations
 * joined. read_all drains a reader and pairs each line with the number of physical lines it spans,
 * so one comparison covers both text and line counting. The tests go from a table of single rules,
 * through special characters at shifting offsets, to one very long continued line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "make/reader/line_input.h"
#include "support/printable.h"

namespace kivo {
namespace {

struct Read {
    std::string text;
    unsigned lines;  // physical lines it spans
    bool operator==(const Read&) const = default;
};

// Lets a failed comparison print the line and its count, as in "a: b c"/2, instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Read& r) {
    return os << '"' << testing::printable(r.text) << "\"/" << r.lines;
}

std::vector<Read> read_all(const std::string& text) {
    LineReader reader(text);
    std::vector<Read> lines;
    std::string line;
    for (;;) {
        int end = reader.read_line(line);
        // The end can arrive together with text: "a\nb" returns b and END_OF_TEXT at once, and b
        // must be kept. After a final line feed it arrives with nothing, which is not counted as
        // another line.
        if (end == END_OF_TEXT && line.empty()) break;
        lines.push_back({line, reader.continuation_lines()});
        if (end == END_OF_TEXT) break;
    }
    return lines;
}

struct Case {
    const char* what;
    std::string text;
    std::vector<Read> expected;
};

TEST(LineReader, CommentsAndContinuations) {
    const Case cases[] = {
        {"comment and trailing blanks dropped", "CFLAGS = -O   # optimise\n", {{"CFLAGS = -O", 1}}},
        {"backslash before hash is a hash", "x = a\\#b\n", {{"x = a#b", 1}}},
        {"continuation joins with the blank already there", "a: \\\n   b c\nd\n", {{"a: b c", 2}, {"d", 1}}},
        {"continuation adds one blank", "a:\\\n\t  b\n", {{"a: b", 2}}},
        {"continuation onto an empty line ends the line", "a: \\\n\nb\n", {{"a:", 2}, {"b", 1}}},
        {"continuation onto a comment ends the line", "a:\\\n  # note\nb\n", {{"a:", 2}, {"b", 1}}},
        {"doubled backslash ends the line with one", "x = a\\\\\nb\n", {{"x = a\\", 1}, {"b", 1}}},
        {"backslash before other characters stays", "p = c:\\x\\y\n", {{"p = c:\\x\\y", 1}}},
        {"a comment ending in backslash goes on", "# one \\\n two\nz\n", {{"", 2}, {"z", 1}}},
        {"continuation runs", "a \\\n \\\n  b\n", {{"a b", 3}}},
        {"escaped hash after a continuation", "x=a\\\n  \\#b\n", {{"x=a #b", 2}}},
        {"leading white space stays", "\techo hi  \n", {{"\techo hi", 1}}},
        {"no final line feed", "a\nb", {{"a", 1}, {"b", 1}}},
        {"CR LF line ends", "a\r\nb \\\r\n c\r\n", {{"a", 1}, {"b c", 2}}},
        {"Ctrl-Z ends the text",
         "a\n\x1a"
         "b\n",
         {{"a", 1}}},
        {"backslash at the very end is dropped", "a\\", {{"a", 1}}},
        {"empty lines are lines", "\n\nx", {{"", 1}, {"", 1}, {"x", 1}}},
    };
    for (const Case& c : cases) EXPECT_EQ(read_all(c.text), c.expected) << c.what;
}

// Plain text is passed over several characters at a time: each special
// character is still met wherever it falls in a long run, also right
// after the largest byte values.
TEST(LineReader, SpecialCharactersAreFoundAtEveryOffset) {
    // With the two high bytes added, the special character falls at offsets 2 to 21, so it meets
    // different positions within a group of characters.
    for (std::size_t at = 0; at < 20; ++at) {
        std::string plain(at, 'x');
        plain += "\xff\x80";
        SCOPED_TRACE(at);
        EXPECT_EQ(read_all(plain + "# c\nb"), (std::vector<Read>{{plain, 1}, {"b", 1}}));
        EXPECT_EQ(read_all(plain + "\\\n c"), (std::vector<Read>{{plain + " c", 2}}));
        EXPECT_EQ(read_all(plain + "\r\nb"), (std::vector<Read>{{plain, 1}, {"b", 1}}));
        // The literal is split because a hex escape takes in all hex digits that follow, and b is
        // one.
        EXPECT_EQ(read_all(plain + "\x1a" + "b"), (std::vector<Read>{{plain, 1}}));
        EXPECT_EQ(read_all(plain + "yyyyyyyy"), (std::vector<Read>{{plain + "yyyyyyyy", 1}}));
    }
}

// Each round adds two continued physical lines, so 200000 rounds and the closing line feed make
// 400001. A reader that called itself for every continuation could run out of stack here.
TEST(LineReader, LongRunsOfContinuationsAndCommentsStayFlat) {
    std::string text = "a";
    for (int i = 0; i < 200000; ++i) text += " \\\n  # c \\\n";
    text += "\nb\n";
    std::vector<Read> lines = read_all(text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "a");
    EXPECT_EQ(lines[0].lines, 400001u);
    EXPECT_EQ(lines[1].text, "b");
}

}  // namespace
}  // namespace kivo
