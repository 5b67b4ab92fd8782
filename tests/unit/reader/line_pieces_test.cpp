#include <gtest/gtest.h>

#include <cstring>

#include "make/reader/line_input.h"

namespace kivo {
namespace {

// A file held in memory, read through the OpenFile interface.
class TextFile final : public OpenFile {
public:
    explicit TextFile(std::string text) : text_(std::move(text)) {}
    long read(void* buffer, std::size_t size) override {
        std::size_t n = std::min(size, text_.size() - at_);
        std::memcpy(buffer, text_.data() + at_, n);
        at_ += n;
        return static_cast<long>(n);
    }
    bool write(const void*, std::size_t) override { return false; }
    bool seek(std::uint64_t offset) override { return (at_ = offset) <= text_.size(); }
    std::optional<std::uint64_t> size() override { return text_.size(); }
    bool truncate(std::uint64_t) override { return false; }
    bool sync() override { return true; }

private:
    std::string text_;
    std::size_t at_ = 0;
};

std::vector<std::string> lines_of(LineReader& reader) {
    std::vector<std::string> lines;
    std::string line;
    for (;;) {
        int end = reader.read_line(line);
        if (end == END_OF_TEXT && line.empty()) break;
        lines.push_back(line + "|" + std::to_string(reader.continuation_lines()));
        if (end == END_OF_TEXT) break;
    }
    return lines;
}

// Reading in pieces of any size gives the lines of reading the text whole,
// also where a CR LF, a continuation or a comment straddles two pieces.
TEST(LinePieces, PiecesOfEverySizeReadLikeTheWholeText) {
    const std::string text =
        "A = one \\\r\n   two # note \\\r\n  still comment\r\nall: x\\#y\r\n"
        "\techo $(A) \\\\\r\nB=\\\n\\\n  end\n# last\n\x1Ahidden\n";
    LineReader whole(text);
    std::vector<std::string> expected = lines_of(whole);
    ASSERT_FALSE(expected.empty());
    for (std::size_t piece = 1; piece <= text.size() + 1; ++piece) {
        LineReader pieces(std::make_unique<TextFile>(text), piece);
        EXPECT_EQ(lines_of(pieces), expected) << "piece size " << piece;
    }
}

}  // namespace
}  // namespace kivo
