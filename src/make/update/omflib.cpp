/*
 * Looks up a module in an object library and rewrites its time stamp in place. Both start in
 * cached_library, which checks the file's size and time and reads and parses it again when they no
 * longer match the cached entry. Parsing indexes module names by page; find_member turns a page
 * into an image offset and looks for a stamp in the comment records there. touch_member writes the
 * file at that offset, then brings the cached image, size and time in step, so the next lookup
 * needs no new read. The cache belongs to the current run and is keyed by the path as given.
 */
#include "make/update/omflib.h"

#include <memory>

#include "make/core/make_run.h"
#include "platform/fs.h"

namespace kivo {

namespace {

// Lowers ASCII letters only. The index keys and the looked-up stem both pass through here, so they
// compare equal whatever their case.
std::string folded(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// Bounds-checked little-endian reads from an image.
struct Reader {
    // A view, not a copy: the string behind it must stay alive and unmoved while the reader is
    // used.
    std::string_view bytes;

    // Subtracts instead of adding, so a huge offset cannot wrap round. With 100 bytes, offset 98
    // and count 4, the test is 4 <= 2 and fails.
    bool has(std::uint64_t offset, std::uint64_t count) const {
        return offset <= bytes.size() && count <= bytes.size() - offset;
    }
    // Neither this nor the readers below check bounds; callers ask has() first.
    const std::uint8_t* at(std::uint64_t offset) const {
        return reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset;
    }
    std::uint8_t u8(std::uint64_t offset) const { return *at(offset); }
    std::uint16_t u16(std::uint64_t offset) const {
        return static_cast<std::uint16_t>(u8(offset) | u8(offset + 1) << 8);
    }
    std::uint32_t u32(std::uint64_t offset) const {
        return static_cast<std::uint32_t>(u16(offset)) | static_cast<std::uint32_t>(u16(offset + 2)) << 16;
    }
    // The header of a whole record at `offset` that lies inside the image.
    std::optional<OmfRecordHeader> record(std::uint64_t offset) const {
        if (!has(offset, OMF_HEADER_SIZE)) return std::nullopt;
        std::optional<OmfRecordHeader> header = parse_record_header(at(offset), OMF_HEADER_SIZE);
        // Longer records are taken as damage: the format's record buffer
        // is no larger.
        if (!header || header->length >= 512 || !has(offset, header->total_size())) return std::nullopt;
        return header;
    }
};

struct CachedLibrary {
    std::uint64_t size = 0;
    FileTime time = 0;
    // Empty when the file was read but is no library; the entry stays, so such a file is not
    // parsed again until its size or time changes.
    std::optional<ObjectLibrary> library;
};

}  // namespace

struct LibraryCache::Entries {
    std::unordered_map<std::string, CachedLibrary> by_path;
};

LibraryCache::LibraryCache() : entries(std::make_unique<Entries>()) {}
LibraryCache::~LibraryCache() = default;

namespace {

std::unordered_map<std::string, CachedLibrary>& library_cache() { return make_run().libraries->entries->by_path; }

// The library as it is on disk now, or none when it cannot be read.
CachedLibrary* cached_library(std::string_view path) {
    FileSystem& fs = file_system();
    std::optional<FileStatus> status = fs.status(path);
    if (!status || status->is_directory) return nullptr;
    auto [it, inserted] = library_cache().try_emplace(std::string(path));
    CachedLibrary& entry = it->second;
    // A new entry holds size 0 and time 0, which a real file could match, so `inserted` is tested
    // too.
    if (inserted || entry.size != status->size || entry.time != status->time) {
        std::optional<std::string> image = fs.read_file(path);
        if (!image) {
            library_cache().erase(it);
            return nullptr;
        }
        // The size of the bytes read, not of the status taken before: if the file changed length
        // in between, the next lookup sees a mismatch and reads again.
        entry.size = image->size();
        entry.time = status->time;
        entry.library = ObjectLibrary::parse(std::move(*image));
    }
    return &entry;
}

}  // namespace

std::optional<ObjectLibrary> ObjectLibrary::parse(std::string image) {
    Reader in{image};
    if (!in.has(0, 9) || in.u8(0) != OMF_LIBHDR) return std::nullopt;
    ObjectLibrary library;
    // The length field leaves out the record's own three leading bytes: a length of 13 means pages
    // of 16 bytes.
    library.page_size_ = static_cast<std::uint32_t>(in.u16(1)) + 3;
    std::uint64_t dictionary = in.u32(3);
    std::uint16_t blocks = in.u16(7);
    for (std::uint16_t b = 0; b < blocks; ++b) {
        std::uint64_t base = dictionary + static_cast<std::uint64_t>(b) * DICTIONARY_BLOCK_SIZE;
        if (!in.has(base, DICTIONARY_BLOCK_SIZE)) {
            // From here on a name that is not found counts as read_error, since it may stand in a
            // block that was cut off.
            library.dictionary_complete_ = false;
            break;
        }
        Reader block{std::string_view(image).substr(base, DICTIONARY_BLOCK_SIZE)};
        for (std::size_t bucket = 0; bucket < DICTIONARY_BUCKETS; ++bucket) {
            // A bucket holds half the entry's offset: 19 leads to byte 38. Anything up to 18 would
            // point into the 37 bucket bytes themselves, and 0 is an empty bucket. The largest
            // offset is 510, still inside the block.
            std::size_t offset = 2u * block.u8(bucket);
            if (offset < DICTIONARY_BUCKETS) continue;
            std::size_t length = block.u8(offset);
            // Length byte, name, and the page number after it; modules are
            // the names ending in `!`.
            if (length == 0 || !block.has(offset, 1 + length + 2)) continue;
            if (block.u8(offset + length) != '!') continue;
            std::string name = folded(block.bytes.substr(offset + 1, length - 1));
            // For `FOO!` the length is 4, the key `foo`, and the page number starts 5 bytes after
            // the length byte. Of duplicate names the first one met is kept.
            library.module_pages_.try_emplace(std::move(name), block.u16(offset + 1 + length));
        }
    }
    library.image_ = std::move(image);
    return library;
}

MemberInfo ObjectLibrary::find_member(std::string_view member) const {
    MemberInfo info;
    std::size_t dot = member.rfind('.');
    std::string_view stem = dot == std::string_view::npos ? member : member.substr(0, dot);
    auto it = module_pages_.find(folded(stem));
    if (it == module_pages_.end()) {
        info.result = dictionary_complete_ ? MemberLookup::absent : MemberLookup::read_error;
        return info;
    }
    Reader in{image_};
    // Page 3 of 16-byte pages starts at 48. The product is taken in 64 bits because the largest
    // page and page size together exceed 32.
    std::uint64_t position = static_cast<std::uint64_t>(it->second) * page_size_;
    std::optional<OmfRecordHeader> header = in.record(position);
    if (!header || header->type != OMF_THEADR) {
        info.result = MemberLookup::read_error;
        return info;
    }
    info.result = MemberLookup::unstamped;
    // Looks only at the unbroken run of comment records after the module header. The first stamp
    // wins; another record type or an unreadable record ends the search as unstamped.
    for (position += header->total_size(); (header = in.record(position)) && header->type == OMF_COMENT;
         position += header->total_size()) {
        if (std::optional<TimestampRecord> stamp = TimestampRecord::parse(in.at(position), header->total_size())) {
            info.result = MemberLookup::stamped;
            info.stamp_offset = position;
            info.stamp = *stamp;
            break;
        }
    }
    return info;
}

void ObjectLibrary::patch_stamp(std::uint64_t offset, const TimestampRecord::Bytes& stamp) {
    if (offset > image_.size() || image_.size() - offset < stamp.size()) return;
    for (std::size_t i = 0; i < stamp.size(); ++i) image_[offset + i] = static_cast<char>(stamp[i]);
}

MemberInfo library_member(std::string_view library_path, std::string_view member) {
    CachedLibrary* entry = cached_library(library_path);
    if (!entry || !entry->library) return MemberInfo{MemberLookup::read_error, 0, {}};
    return entry->library->find_member(member);
}

bool touch_member(std::string_view library_path, std::string_view member, FileTime time) {
    CachedLibrary* entry = cached_library(library_path);
    if (!entry || !entry->library) return false;
    MemberInfo info = entry->library->find_member(member);
    // The stamp is overwritten where it stands, so a module without one has no place to write to.
    if (info.result != MemberLookup::stamped) return false;
    TimestampRecord::Bytes bytes = TimestampRecord{TIMESTAMP_ATTRIBUTE, time}.build();
    FileSystem& fs = file_system();
    {
        std::unique_ptr<OpenFile> file = fs.open(library_path, OpenMode::read_write);
        if (!file || !file->seek(info.stamp_offset) || !file->write(bytes.data(), bytes.size())) {
            // A failed write may have changed part of the stamp, so the cached image is dropped.
            // `entry` dangles after this.
            library_cache().erase(std::string(library_path));
            return false;
        }
    }
    entry->library->patch_stamp(info.stamp_offset, bytes);
    // Taken once the file object is gone. Without the new time the next lookup would read the
    // whole library again.
    if (std::optional<FileStatus> status = fs.status(library_path)) {
        entry->size = status->size;
        entry->time = status->time;
    }
    return true;
}

}  // namespace kivo
