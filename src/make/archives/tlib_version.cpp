/*
 * Turns version texts into lists of numbers, ranks library entries against a wanted list and
 * converts entry dates. `*` and `*-1` become numbers above those of any usable entry, so ranking
 * needs no special case for them; only the final match gives `*` its wildcard meaning. Entries
 * should pass usable_as_entry() before they are ranked, which keeps those two values out of the
 * entry side.
 */
#include "make/archives/tlib_version.h"

#include <algorithm>
#include <optional>

namespace kivo {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The caller passes at most 5 characters, so the value fits an int. `-1` means the same as `*-1`,
// and 40000 is refused because it exceeds the 16-bit maximum.
std::optional<int> component_value(std::string_view part) {
    if (part == "*") return TLIB_LATEST;
    if (part == "*-1") return TLIB_BEFORE_LATEST;
    bool negative = !part.empty() && part[0] == '-';
    std::string_view digits = negative ? part.substr(1) : part;
    if (digits.empty()) return std::nullopt;
    int value = 0;
    for (char c : digits) {
        if (!is_digit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (negative) value = -value;
    if (value == -1) return TLIB_BEFORE_LATEST;
    if (value > TLIB_LATEST) return std::nullopt;
    return value;
}

// Reads an unsigned number at `i`; false when there is no digit or it
// exceeds `limit`.
bool read_number(std::string_view text, std::size_t& i, int limit, int& value) {
    // Reading stops after 5 digits, which rules out overflow; a sixth stays unread at `i`.
    std::size_t start = i;
    value = 0;
    while (i < text.size() && is_digit(text[i]) && i - start < 5) value = value * 10 + (text[i++] - '0');
    return i > start && value <= limit;
}

// `i` moves only on a match, so a caller can try another character at the same place.
bool expect(std::string_view text, std::size_t& i, char c) {
    if (i >= text.size() || text[i] != c) return false;
    ++i;
    return true;
}

}  // namespace

bool TlibVersion::usable_as_entry() const {
    if (invalid || parts.empty()) return false;
    return std::all_of(parts.begin(), parts.end(), [](std::int16_t p) { return p > 0 && p < TLIB_BEFORE_LATEST; });
}

TlibVersion parse_tlib_version(std::string_view text) {
    TlibVersion version;
    // A 0 component is never stored: `1.3.0` gives 1, 3, while `1.0.2` and `1.*.2` are invalid. A
    // lone `0` gives an empty list that is not marked invalid.
    bool closed = false;  // only 0 components may follow
    for (;;) {
        std::size_t dot = text.find('.');
        std::string_view part = text.substr(0, dot);
        std::optional<int> value = part.size() <= 5 ? component_value(part) : std::nullopt;
        if (!value || (closed && *value != 0)) {
            version.invalid = true;
            return version;
        }
        if (*value == 0) {
            closed = true;
        } else if (!closed) {
            if (version.parts.size() == TLIB_MAX_COMPONENTS) {
                version.invalid = true;
                return version;
            }
            version.parts.push_back(static_cast<std::int16_t>(*value));
            closed = *value < 0 || *value >= TLIB_BEFORE_LATEST;
        }
        if (dot == std::string_view::npos) return version;
        text.remove_prefix(dot + 1);
    }
}

// For wanted 1.3, entries 1 and 1.2 are taken, 1.3 is taken and stops the scan, 1.4 stops it
// untaken, and 2 and 1.3.1 are ignored. Stopping at 1.4 relies on numbers rising through the
// library.
TlibVerdict compare_tlib_versions(const TlibVersion& wanted, const TlibVersion& entry) {
    const auto& w = wanted.parts;
    const auto& e = entry.parts;
    if (e == w) return TlibVerdict::take_and_stop;
    if (e.size() > w.size()) return TlibVerdict::ignore;
    for (std::size_t i = 0; i < w.size(); ++i) {
        std::int16_t component = i < e.size() ? e[i] : 0;
        if (component == w[i]) continue;
        // A lower entry counts only if it differs in its own last part: for 2.3, entry 1 is taken
        // but 1.5 is ignored.
        if (component < w[i]) return e.size() <= i + 1 ? TlibVerdict::take : TlibVerdict::ignore;
        return i + 1 == w.size() ? TlibVerdict::stop : TlibVerdict::ignore;
    }
    return TlibVerdict::take;
}

// Absent parts compare as 0, so `1.*` matches 1 and 1.7 but not 1.7.1.
bool tlib_version_matches(const TlibVersion& wanted, const TlibVersion& entry) {
    std::size_t n = std::max(wanted.parts.size(), entry.parts.size());
    for (std::size_t i = 0; i < n; ++i) {
        std::int16_t w = i < wanted.parts.size() ? wanted.parts[i] : 0;
        std::int16_t e = i < entry.parts.size() ? entry.parts[i] : 0;
        if (w != TLIB_LATEST && w != e) return false;
    }
    return true;
}

FileTime tlib_date_time(std::string_view text) {
    static constexpr std::string_view months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::size_t i = 0;
    int day = 0, year = 0, hours = 0, minutes = 0, seconds = 0;
    if (!read_number(text, i, 31, day) || day < 1 || !expect(text, i, '-')) return 0;
    // The `-` just consumed guarantees that `i` is within the text, as substr() requires. Month
    // names must match in case.
    auto month = std::find(std::begin(months), std::end(months), text.substr(i, 3));
    if (month == std::end(months)) return 0;
    i += 3;
    if (!expect(text, i, '-') || !read_number(text, i, 99999, year)) return 0;
    // 90 becomes 1990 and 105 becomes 2005; 79 becomes 1979, which is out of range and gives 0.
    if (year < 1900) year += 1900;
    if (year < 1980 || year > 2079) return 0;
    if (!expect(text, i, '/') && !expect(text, i, ',')) return 0;
    if (!read_number(text, i, 23, hours) || !expect(text, i, ':') || !read_number(text, i, 59, minutes)) return 0;
    if (expect(text, i, ':') && !read_number(text, i, 59, seconds)) return 0;
    // DOS layout, with the date in the upper 16 bits so that later times compare larger.
    // `02-Jan-90/10:20:31` gives date 2 + 32 + 5120 = 5154 and time 20480 + 640 + 15 = 21135; the
    // odd second is lost.
    auto date = static_cast<FileTime>(day + 32 * (month - std::begin(months) + 1) + 512 * (year - 1980));
    auto time = static_cast<FileTime>(2048 * hours + 32 * minutes + seconds / 2);
    return date << 16 | time;
}

}  // namespace kivo
