#pragma once
// Reading a PVCS archive: its revision records, and the revision that a
// revision option selects.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "make/archives/archive_file.h"
#include "platform/dostime.h"

namespace kivo {

inline constexpr std::size_t PVCS_MAX_COMPONENTS = 10;

// What a revision option asks for.
struct PvcsRequest {
    enum class Mode {
        latest,   // no option: the revision with the largest order
        number,   // -r1.2 (a branch such as -r1 when the count is odd)
        label,    // -vBeta, -r"Beta 2"
        nothing,  // an option this reader does not know
    };
    Mode mode = Mode::latest;
    std::vector<std::uint16_t> numbers;
    std::string label;
};

// Decodes a revision option as written in a declaration (`-r1.2`,
// `-v"Beta 2"`); none means latest.
PvcsRequest pvcs_request(const std::optional<std::string>& option);

// The time of the revision `request` selects in the archive; none when
// the file is not an archive, is damaged, or holds no such revision.
std::optional<FileTime> pvcs_select(ArchiveFile& archive, const PvcsRequest& request);

}  // namespace kivo
