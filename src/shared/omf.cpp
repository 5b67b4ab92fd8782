/*
 * Reads record headers, computes and checks check bytes, and converts time stamps to and from
 * their 10-byte comment record. Header parsing comes first in both comment readers, which then
 * test type and length before using the contents. No state is kept between calls.
 */
#include "shared/omf.h"

namespace kivo {

std::optional<OmfRecordHeader> parse_record_header(const std::uint8_t* bytes, std::size_t size) {
    if (!bytes || size < OMF_HEADER_SIZE) return std::nullopt;
    OmfRecordHeader header;
    header.type = bytes[0];
    header.length = static_cast<std::uint16_t>(bytes[1] | bytes[2] << 8);
    return header;
}

std::uint8_t omf_check_byte(const std::uint8_t* bytes, std::size_t size) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < size; ++i) sum += bytes[i];
    // The negated sum, cut to its low byte, brings the total to a multiple of 256: bytes 88 07 00
    // (hex) add up to 8F, so the result is 71.
    return static_cast<std::uint8_t>(-sum & 0xFF);
}

bool omf_checksum_valid(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) return false;
    return omf_check_byte(bytes, size - 1) == bytes[size - 1];
}

std::optional<std::uint8_t> comment_class(const std::uint8_t* bytes, std::size_t size) {
    auto header = parse_record_header(bytes, size);
    // Attribute, class and check byte at the least.
    if (!header || header->type != OMF_COMENT || header->length < 3 || size < 5) return std::nullopt;
    return bytes[4];
}

TimestampRecord::Bytes TimestampRecord::build() const {
    Bytes b{};
    b[0] = OMF_COMENT;
    b[1] = 7;
    b[2] = 0;
    b[3] = attribute;
    b[4] = TIMESTAMP_CLASS;
    for (int i = 0; i < 4; ++i) b[5 + i] = static_cast<std::uint8_t>(time >> (8 * i));
    // Must come last, as it sums the nine bytes set above.
    b[9] = omf_check_byte(b.data(), TIMESTAMP_RECORD_SIZE - 1);
    return b;
}

std::optional<TimestampRecord> TimestampRecord::parse(const std::uint8_t* bytes, std::size_t size) {
    if (size < TIMESTAMP_RECORD_SIZE) return std::nullopt;
    auto header = parse_record_header(bytes, size);
    if (header->type != OMF_COMENT || header->length != 7 || bytes[4] != TIMESTAMP_CLASS) return std::nullopt;
    TimestampRecord record;
    record.attribute = bytes[3];
    record.time = static_cast<FileTime>(bytes[5]) | static_cast<FileTime>(bytes[6]) << 8 |
                  static_cast<FileTime>(bytes[7]) << 16 | static_cast<FileTime>(bytes[8]) << 24;
    return record;
}

}  // namespace kivo
