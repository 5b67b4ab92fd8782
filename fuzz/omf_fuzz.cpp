// Object libraries and object records. Input: a member name on the first
// line, then the bytes of a library; the same bytes are also walked as the
// record stream of an object module.
#include <cstddef>
#include <cstdint>
#include <string>

#include "make/update/omflib.h"
#include "shared/omf.h"
#include "support/fuzz_host.h"

using namespace kivo;

namespace {

void walk_records(std::string_view bytes) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        auto header = parse_record_header(p + offset, bytes.size() - offset);
        if (!header) break;
        std::size_t left = bytes.size() - offset;
        std::size_t record = std::min(header->total_size(), left);
        (void)omf_checksum_valid(p + offset, record);
        (void)comment_class(p + offset, record);
        (void)TimestampRecord::parse(p + offset, record);
        offset += header->total_size();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto [member, image] = fuzzing::split_first_line(fuzzing::as_text(data, size));
    walk_records(image);
    std::optional<ObjectLibrary> library = ObjectLibrary::parse(std::string(image));
    if (!library) return 0;
    for (std::string_view name : {member, std::string_view("a"), std::string_view("main.obj")}) {
        MemberInfo info = library->find_member(name);
        if (info.result == MemberLookup::stamped) {
            if (info.stamp_offset + TIMESTAMP_RECORD_SIZE > image.size())
                __builtin_trap();  // a stamp outside the image
            library->patch_stamp(info.stamp_offset, TimestampRecord{}.build());
        }
    }
    return 0;
}
