#pragma once
// TLIB version numbers (`1.3`, `1.*`, `*-1`), how a wanted version is
// compared with the entries of a library, and the date of an entry.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/dostime.h"

namespace kivo {

inline constexpr std::int16_t TLIB_LATEST = 32767;         // `*`
inline constexpr std::int16_t TLIB_BEFORE_LATEST = 32766;  // `*-1`
inline constexpr std::size_t TLIB_MAX_COMPONENTS = 9;

struct TlibVersion {
    std::vector<std::int16_t> parts;  // up to the first 0 component
    bool invalid = false;

    bool usable_as_entry() const;
};

// Splits an upper-cased version text at `.`. A component after a wildcard
// or after one that is not positive must be 0; a component is at most 5
// characters and a decimal number, `*` or `*-1`.
TlibVersion parse_tlib_version(std::string_view text);

// What one library entry means for the scan that looks for `wanted`.
enum class TlibVerdict {
    take_and_stop,  // the very version
    take,           // the best so far; go on
    ignore,
    stop,  // past the wanted version: nothing later can be it
};
TlibVerdict compare_tlib_versions(const TlibVersion& wanted, const TlibVersion& entry);

// Whether the entry a scan ended with is the wanted one; `*` matches any
// value, also one the entry does not have.
bool tlib_version_matches(const TlibVersion& wanted, const TlibVersion& entry);

// `dd-Mon-yy/hh:mm:ss` (`,` for `/`, seconds optional) as a time value;
// 0 when a part does not parse or lies outside its range.
FileTime tlib_date_time(std::string_view text);

}  // namespace kivo
