#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "datemark/datemark.h"
#include "platform/file_replacement.h"
#include "platform/process.h"
#include "shared/omf.h"

namespace kivo {
namespace {

// Reads exactly `size` bytes at `offset`; false on a short read or error.
bool read_at(OpenFile& file, std::uint64_t offset, void* buffer, std::size_t size) {
    if (!file.seek(offset)) return false;
    auto* p = static_cast<char*>(buffer);
    while (size > 0) {
        long n = file.read(p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The header of the record at `offset` once all of it could be read; the
// whole record is left in `record`.
std::optional<OmfRecordHeader> read_record(OpenFile& file, std::uint64_t offset, std::vector<std::uint8_t>& record) {
    std::uint8_t header_bytes[OMF_HEADER_SIZE];
    if (!read_at(file, offset, header_bytes, sizeof header_bytes)) return std::nullopt;
    auto header = parse_record_header(header_bytes, sizeof header_bytes);
    if (!header || header->length >= RECORD_LENGTH_LIMIT) return std::nullopt;
    record.assign(header_bytes, header_bytes + OMF_HEADER_SIZE);
    record.resize(header->total_size());
    if (header->length > 0 && !read_at(file, offset + OMF_HEADER_SIZE, record.data() + OMF_HEADER_SIZE, header->length))
        return std::nullopt;
    return header;
}

struct StampPlace {
    std::uint64_t insert_at = 0;            // end of THEADR
    std::optional<std::uint64_t> existing;  // offset of the time stamp found
    std::optional<TimestampRecord> existing_record;
};

// Among the comment records right after THEADR, the first time stamp.
StampPlace find_stamp(OpenFile& file, std::uint64_t theadr_end) {
    StampPlace place;
    place.insert_at = theadr_end;
    std::uint64_t offset = theadr_end;
    std::vector<std::uint8_t> record;
    for (;;) {
        auto header = read_record(file, offset, record);
        if (!header || header->type != OMF_COMENT) break;
        if (auto stamp = TimestampRecord::parse(record.data(), record.size())) {
            place.existing = offset;
            place.existing_record = stamp;
            break;
        }
        offset += header->total_size();
    }
    return place;
}

enum class InsertResult { done, no_room, no_write, changed };

// Writes the file anew beside itself with the record after THEADR, then
// puts it in place: a failure part-way leaves the original as it was.
InsertResult insert_stamp(OpenFile& original, const std::string& name, std::uint64_t insert_at,
                          const TimestampRecord::Bytes& stamp, FileTime time, std::string& kept) {
    auto size = original.size();
    if (!size || *size < insert_at) return InsertResult::no_room;
    // The file replaced must be the one read, not one put under its name
    // since it was opened.
    FileReplacement replacement(name, original.identity());
    OpenFile* out = replacement.file();
    if (!out) return InsertResult::no_room;
    std::vector<char> block(STAMP_BLOCK_SIZE);
    auto copy = [&](std::uint64_t from, std::uint64_t to) {
        while (from < to) {
            std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(to - from, block.size()));
            if (!read_at(original, from, block.data(), n) || !out->write(block.data(), n)) return false;
            from += n;
        }
        return true;
    };
    if (!copy(0, insert_at)) return InsertResult::no_room;
    if (!out->write(stamp.data(), stamp.size())) return InsertResult::no_write;
    if (!copy(insert_at, *size)) return InsertResult::no_room;
    // The original must not have grown meanwhile, or its end would be lost.
    auto after = original.size();
    if (!after || *after != *size) return InsertResult::no_room;
    switch (replacement.commit(time)) {
        case ReplaceResult::done: return InsertResult::done;
        case ReplaceResult::failed: return InsertResult::no_room;
        case ReplaceResult::changed: break;
    }
    kept = replacement.temporary_name();
    return InsertResult::changed;
}

}  // namespace

void stamp_file(const std::string& shown, const std::string& name, const DirEntry& entry) {
    const DatemarkState& state = datemark_state();
    FileSystem& fs = file_system();
    bool was_read_only = entry.status.read_only;
    if (was_read_only) {
        if (!state.force || !fs.set_read_only(name, false)) {
            datemark_message(shown + ": no write access");
            return;
        }
    }
    FileTime time = entry.status.time;
    bool written = false;
    bool in_place = false;
    if (auto file = fs.open(name, OpenMode::read_write); !file) {
        datemark_message(shown + ": can't open for update");
    } else {
        std::vector<std::uint8_t> theadr;
        auto header = read_record(*file, 0, theadr);
        if (!header || header->type != OMF_THEADR) {
            file.reset();
            datemark_message(shown + ": not an object file");
        } else {
            if (state.verbose) datemark_message(shown);
            StampPlace place = find_stamp(*file, header->total_size());
            TimestampRecord record;
            record.time = time;
            auto bytes = record.build();
            if (place.existing) {
                if (place.existing_record->time != time) {
                    written = true;
                    in_place = true;
                    if (!file->seek(*place.existing) || !file->write(bytes.data(), bytes.size()))
                        datemark_message(shown + ": can't write timestamp");
                }
            } else {
                std::string kept;
                switch (insert_stamp(*file, name, place.insert_at, bytes, time, kept)) {
                    case InsertResult::done: written = true; break;
                    case InsertResult::changed:
                        // Someone else put another file under the name: neither
                        // file is touched further, and nothing more is stamped.
                        datemark_message(shown +
                                         ": replaced by another file while being stamped; stamped copy left in `" +
                                         kept + "'");
                        exit_process(1);
                    case InsertResult::no_room: datemark_message(shown + ": can't make room for timestamp"); break;
                    case InsertResult::no_write: datemark_message(shown + ": can't write timestamp"); break;
                }
            }
            file.reset();
            if (written && in_place) fs.set_time(name, time);
        }
    }
    if (was_read_only) fs.set_read_only(name, true);
}

}  // namespace kivo
