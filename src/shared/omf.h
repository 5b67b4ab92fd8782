#pragma once
// The record frame of relocatable object modules and libraries, and the
// 10-byte time-stamp comment that datemark writes and make reads back.
//
// A record is a type byte, a 16-bit little-endian length of the rest
// (contents and check byte) and the rest; the check byte makes the sum of
// all the record's bytes 0 modulo 256. Everything here works on byte
// buffers; reading them from files is the caller's business.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/dostime.h"

namespace kivo {

inline constexpr std::uint8_t OMF_THEADR = 0x80;  // module header, first record of a module
inline constexpr std::uint8_t OMF_COMENT = 0x88;  // comment record
inline constexpr std::uint8_t OMF_LIBHDR = 0xF0;  // library header

inline constexpr std::size_t OMF_HEADER_SIZE = 3;  // type and length

struct OmfRecordHeader {
    std::uint8_t type = 0;
    std::uint16_t length = 0;  // bytes after the header, check byte included

    std::size_t total_size() const { return OMF_HEADER_SIZE + length; }
};

// The header at the start of `bytes`; none when fewer than three bytes
// are there.
std::optional<OmfRecordHeader> parse_record_header(const std::uint8_t* bytes, std::size_t size);

// The check byte for a record whose bytes before the check byte are given.
std::uint8_t omf_check_byte(const std::uint8_t* bytes, std::size_t size);
// True when the bytes of a whole record add up to 0 modulo 256.
bool omf_checksum_valid(const std::uint8_t* bytes, std::size_t size);

// The class of a comment record (the byte after its attribute byte), given
// the whole record or at least its first five bytes; none when the bytes
// are not a comment record or too short to hold a class.
std::optional<std::uint8_t> comment_class(const std::uint8_t* bytes, std::size_t size);

inline constexpr std::uint8_t TIMESTAMP_CLASS = 0xDD;
inline constexpr std::uint8_t TIMESTAMP_ATTRIBUTE = 0xC0;  // as written by datemark and touch
inline constexpr std::size_t TIMESTAMP_RECORD_SIZE = 10;

// A comment record of class 0xDD: 0x88, length 7, attribute, 0xDD, the
// packed time and date (bytes 5-8 as one little-endian 32-bit value are a
// FileTime, date in the high half) and the check byte.
struct TimestampRecord {
    std::uint8_t attribute = TIMESTAMP_ATTRIBUTE;
    FileTime time = 0;

    using Bytes = std::array<std::uint8_t, TIMESTAMP_RECORD_SIZE>;

    // The 10 bytes, check byte included.
    Bytes build() const;

    // Reads a time stamp from the first 10 bytes of `bytes`: type 0x88,
    // length 7 and class 0xDD are required (a class-0xDD comment of any
    // other length is not one, since writing 10 bytes over it would
    // damage the next record). The check byte is not verified.
    static std::optional<TimestampRecord> parse(const std::uint8_t* bytes, std::size_t size);
};

}  // namespace kivo
