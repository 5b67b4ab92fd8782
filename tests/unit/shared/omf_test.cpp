/*
 * Checks the reading and writing of object-module records: the header, the check byte, the class
 * of a comment record and the timestamp comment. The records are byte arrays made by hand or built
 * by TimestampRecord, and the same bytes are fed back to the parsing side. Lengths count the bytes
 * after the three-byte header, check byte included.
 */
#include <gtest/gtest.h>

#include <vector>

#include "shared/omf.h"

namespace kivo {
namespace {

TEST(OmfRecordTest, HeaderNeedsThreeBytesAndReadsALittleEndianLength) {
    const std::uint8_t bytes[] = {0x88, 0x34, 0x12, 0xAA};
    EXPECT_FALSE(parse_record_header(bytes, 2));
    EXPECT_FALSE(parse_record_header(nullptr, 3));
    auto header = parse_record_header(bytes, 3);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->type, 0x88);
    // The low byte comes first, so 0x34 0x12 reads as 0x1234; the total adds the three header
    // bytes, giving 0x1237.
    EXPECT_EQ(header->length, 0x1234);
    EXPECT_EQ(header->total_size(), 0x1237u);
}

TEST(OmfRecordTest, CheckByteMakesTheSumZero) {
    std::vector<std::uint8_t> record = {0x80, 0x05, 0x00, 0x03, 'a', 'b', 'c'};
    // The bytes before it add up to 430, which is 174 modulo 256, so the check byte is 82.
    record.push_back(omf_check_byte(record.data(), record.size()));
    unsigned sum = 0;
    for (auto b : record) sum += b;
    EXPECT_EQ(sum % 256, 0u);
    EXPECT_TRUE(omf_checksum_valid(record.data(), record.size()));
    record[4] ^= 1;
    EXPECT_FALSE(omf_checksum_valid(record.data(), record.size()));
    EXPECT_FALSE(omf_checksum_valid(record.data(), 0));
}

// The class is the byte at offset 4, so four available bytes are too few. A record length of 2 is
// also refused, since it leaves no room for a check byte after the attribute and the class.
TEST(OmfRecordTest, CommentClassOnlyForCommentsLongEnoughToHoldOne) {
    const std::uint8_t comment[] = {0x88, 0x03, 0x00, 0x00, 0x9F, 0x00};
    const std::uint8_t too_short[] = {0x88, 0x02, 0x00, 0x00, 0x9F};
    const std::uint8_t header_record[] = {0x80, 0x03, 0x00, 0x00, 0x9F, 0x00};
    EXPECT_EQ(comment_class(comment, sizeof comment), 0x9F);
    EXPECT_EQ(comment_class(comment, 4), std::nullopt);
    EXPECT_EQ(comment_class(too_short, sizeof too_short), std::nullopt);
    EXPECT_EQ(comment_class(header_record, sizeof header_record), std::nullopt);
}

TEST(TimestampRecordTest, BuildsTheTenBytes) {
    // 2020-01-02 03:04:06: date 0x5022, time 0x1883.
    TimestampRecord record{TIMESTAMP_ATTRIBUTE, 0x50221883};
    auto bytes = record.build();
    const TimestampRecord::Bytes expected = {0x88, 0x07, 0x00, 0xC0, 0xDD, 0x83, 0x18, 0x22, 0x50, 0};
    // The tenth entry of `expected` is a filler; the check byte is tested through the checksum
    // below.
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(bytes[i], expected[i]) << i;
    EXPECT_TRUE(omf_checksum_valid(bytes.data(), bytes.size()));
}

TEST(TimestampRecordTest, ParsesWhatItBuildsWithAnyAttribute) {
    auto bytes = TimestampRecord{0x00, 0xFFFF0001}.build();
    auto parsed = TimestampRecord::parse(bytes.data(), bytes.size());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->attribute, 0x00);
    EXPECT_EQ(parsed->time, 0xFFFF0001u);
}

TEST(TimestampRecordTest, RejectsRecordsThatAreNotStamps) {
    auto good = TimestampRecord{TIMESTAMP_ATTRIBUTE, 0x50221883}.build();
    EXPECT_FALSE(TimestampRecord::parse(good.data(), 9));
    struct Change {
        std::size_t offset;
        std::uint8_t value;
    };
    // Offset 3 is left out because the attribute may have any value.
    for (Change change : {Change{0, 0x80}, Change{1, 0x08}, Change{2, 0x01}, Change{4, 0x9F}}) {
        auto bytes = good;
        bytes[change.offset] = change.value;
        EXPECT_FALSE(TimestampRecord::parse(bytes.data(), bytes.size())) << change.offset;
    }
}

}  // namespace
}  // namespace kivo
