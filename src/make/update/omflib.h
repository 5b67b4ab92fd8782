#pragma once
// Object libraries: the header record, the dictionary of module names and
// the time-stamp comment records of the modules. Every read is checked
// against the image; anything short or malformed reads as "not found".
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/dostime.h"
#include "shared/omf.h"

namespace kivo {

inline constexpr std::size_t DICTIONARY_BLOCK_SIZE = 512;
inline constexpr std::size_t DICTIONARY_BUCKETS = 37;

enum class MemberLookup {
    read_error = -1,  // the module could not be read where the dictionary points
    absent = 0,       // not in the dictionary
    unstamped = 1,    // module found, no time stamp
    stamped = 2,      // module found with a stamp; its bytes and position are kept
};

struct MemberInfo {
    MemberLookup result = MemberLookup::absent;
    std::uint64_t stamp_offset = 0;
    TimestampRecord stamp;
};

// A library image read once; the dictionary is indexed when it is parsed.
class ObjectLibrary {
public:
    // None when the header record cannot be read.
    static std::optional<ObjectLibrary> parse(std::string image);

    // The module named by `member` (its suffix is ignored, case too).
    MemberInfo find_member(std::string_view member) const;

    // Keeps the image in step with a stamp just written to the file.
    void patch_stamp(std::uint64_t offset, const TimestampRecord::Bytes& stamp);

private:
    std::string image_;
    std::uint32_t page_size_ = 0;
    std::unordered_map<std::string, std::uint16_t> module_pages_;  // folded name -> page
    bool dictionary_complete_ = true;
};

// The member as found in the library file `library_path`; the file is read
// once and again only when its size or time changed.
MemberInfo library_member(std::string_view library_path, std::string_view member);

// Rewrites the 10 bytes of the member's stamp record with `time`; fails
// for a module without a stamp.
bool touch_member(std::string_view library_path, std::string_view member, FileTime time);

// The libraries read so far in this run, by path.
class LibraryCache {
public:
    LibraryCache();
    ~LibraryCache();
    struct Entries;
    std::unique_ptr<Entries> entries;
};

}  // namespace kivo
