/*
 * Lays out a small, complete object library in one string, so tests can compare what a parser
 * finds with what was put in. The constructor does all the work in file order: it reserves the
 * header page, appends the modules, appends the dictionary that place fills, and writes the header
 * last, once the dictionary's offset is known. On the way it notes where each stamp and each
 * dictionary entry landed, so tests can patch or compare exact bytes.
 */
#pragma once
// Builds object-library images for tests: a header record, modules of a
// THEADR, comments and a MODEND, and a dictionary whose entries sit where
// the format's hash puts them.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "shared/omf.h"

namespace kivo::testing {

struct ImageModule {
    std::string name;
    std::optional<FileTime> stamp;  // none: no time-stamp record
};

struct Placement {
    // The module name with "!" appended, as it is stored and hashed: "alpha!" for alpha.
    std::string entry;
    int block = 0;
    int bucket = 0;
};

class LibraryImage {
public:
    std::string bytes;
    std::vector<Placement> placements;
    // 0 can mean "unstamped" because offset 0 always belongs to the header page.
    std::vector<std::size_t> stamp_offsets;  // per module, 0 when unstamped

    LibraryImage(const std::vector<ImageModule>& modules, int blocks = 2, int page_size = 16) {
        // Holds the place of the header, which is filled in at the end; it also makes the first
        // module start at page 1.
        bytes.assign(static_cast<std::size_t>(page_size), '\0');
        std::vector<std::uint16_t> pages;
        for (const ImageModule& m : modules) {
            // The division is exact because the header and every earlier module were padded to a
            // full page. With 16-byte pages, alpha starts at offset 16 (page 1) and takes 32
            // bytes, so beta is at page 3.
            pages.push_back(static_cast<std::uint16_t>(bytes.size() / static_cast<std::size_t>(page_size)));
            std::string theadr(1, static_cast<char>(m.name.size()));
            theadr += m.name;
            append_record(OMF_THEADR, theadr);
            append_record(OMF_COMENT, std::string("\x80\xA1\x01", 3));  // some other comment first
            if (m.stamp) {
                stamp_offsets.push_back(bytes.size());
                TimestampRecord::Bytes b = TimestampRecord{TIMESTAMP_ATTRIBUTE, *m.stamp}.build();
                bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
            } else {
                stamp_offsets.push_back(0);
            }
            append_record(0x8A, std::string(1, '\0'));  // MODEND
            while (bytes.size() % static_cast<std::size_t>(page_size)) bytes.push_back('\0');
        }
        while (bytes.size() % 512) bytes.push_back('\0');
        std::uint32_t dictionary = static_cast<std::uint32_t>(bytes.size());
        std::string dict(static_cast<std::size_t>(blocks) * 512, '\0');
        // The 37 bucket bytes and this one take 38 bytes, so the first entry goes at word 19.
        for (int b = 0; b < blocks; ++b) dict[static_cast<std::size_t>(b) * 512 + 37] = 19;  // free space, in words
        for (std::size_t i = 0; i < modules.size(); ++i) place(dict, blocks, modules[i].name + "!", pages[i]);
        bytes += dict;
        // Header record: its length makes the page size.
        bytes[0] = static_cast<char>(OMF_LIBHDR);
        // A record's length leaves out its type and length bytes, so a 16-byte page is stored as
        // 13 and a reader adds 3 to get it back.
        put16(1, static_cast<std::uint16_t>(page_size - 3));
        // The 32-bit dictionary offset is stored low half first.
        put16(3, static_cast<std::uint16_t>(dictionary));
        put16(5, static_cast<std::uint16_t>(dictionary >> 16));
        put16(7, static_cast<std::uint16_t>(blocks));
    }

private:
    void put16(std::size_t at, std::uint16_t v) {
        bytes[at] = static_cast<char>(v & 0xFF);
        bytes[at + 1] = static_cast<char>(v >> 8);
    }

    void append_record(std::uint8_t type, const std::string& contents) {
        std::string r(1, static_cast<char>(type));
        // The length counts the contents and the check byte: the one-byte MODEND body gives 2, in
        // a record of 5 bytes.
        std::uint16_t length = static_cast<std::uint16_t>(contents.size() + 1);
        r.push_back(static_cast<char>(length & 0xFF));
        r.push_back(static_cast<char>(length >> 8));
        r += contents;
        // The check byte covers everything before it, so it has to be appended last.
        r.push_back(static_cast<char>(omf_check_byte(reinterpret_cast<const std::uint8_t*>(r.data()), r.size())));
        bytes += r;
    }

    static std::uint16_t rotl(std::uint16_t v, int n) { return static_cast<std::uint16_t>(v << n | v >> (16 - n)); }
    static std::uint16_t rotr(std::uint16_t v, int n) { return static_cast<std::uint16_t>(v >> n | v << (16 - n)); }

    // The dictionary hash: start block and bucket, and the steps between
    // tries, from the name as a length-prefixed string read from both ends.
    void place(std::string& dict, int blocks, const std::string& entry, std::uint16_t page) {
        std::string s(1, static_cast<char>(entry.size()));
        s += entry;
        std::uint16_t block_x = 0, block_d = 0, bucket_x = 0, bucket_d = 0;
        for (std::size_t front = 0, back = s.size(); front < s.size(); ++front) {
            // Setting 0x20 folds letter case, so names differing only in case hash alike. The
            // length byte at the front of s goes through the same step.
            auto cback = static_cast<std::uint8_t>(s[--back] | 0x20);
            auto cfront = static_cast<std::uint8_t>(s[front] | 0x20);
            bucket_x = static_cast<std::uint16_t>(rotr(bucket_x, 2) ^ cback);
            block_d = static_cast<std::uint16_t>(rotl(block_d, 2) ^ cback);
            block_x = static_cast<std::uint16_t>(rotl(block_x, 2) ^ cfront);
            bucket_d = static_cast<std::uint16_t>(rotr(bucket_d, 2) ^ cfront);
        }
        // A step of 0 would try the same block again and again, so it becomes 1. The probes reach
        // every block when the block count is prime, as 2 and 3 are.
        int block = block_x % blocks, block_step = block_d % blocks ? block_d % blocks : 1;
        int bucket_step = bucket_d % 37 ? bucket_d % 37 : 1;
        // Length byte, name and two page bytes, rounded up to even because buckets hold word
        // offsets: "alpha!" needs 9 bytes and takes 10.
        std::size_t size = (entry.size() + 3 + 1) & ~std::size_t{1};
        for (int tries = 0; tries < blocks; ++tries, block = (block + block_step) % blocks) {
            char* b = dict.data() + static_cast<std::size_t>(block) * 512;
            std::size_t free = 2u * static_cast<std::uint8_t>(b[37]);
            int bucket = bucket_x % 37;
            for (int probe = 0; probe < 37; ++probe, bucket = (bucket + bucket_step) % 37) {
                // When the entry doesn't fit, every probe in this block is passed over and the
                // search goes on in the next block.
                if (b[bucket] != 0 || free + size > 512) continue;
                // Entries start at word 19 or later, so a used bucket is not mistaken for an empty
                // one, which holds 0.
                b[bucket] = static_cast<char>(free / 2);
                b[free] = static_cast<char>(entry.size());
                entry.copy(b + free + 1, entry.size());
                b[free + 1 + entry.size()] = static_cast<char>(page & 0xFF);
                b[free + 2 + entry.size()] = static_cast<char>(page >> 8);
                b[37] = static_cast<char>((free + size) / 2);
                placements.push_back({entry, block, bucket});
                return;
            }
        }
        throw std::runtime_error("dictionary full");
    }
};

}  // namespace kivo::testing
