/*
 * Turns a file name or a library(member) name into a time, sets such times for touch, and words
 * the ages in the -d trace. A time of 0 stands for missing throughout. Member names are split at
 * their parentheses, and member_time then combines the directory search's record of the library
 * with the library's own lookup. The trace functions read the times already stored in the target
 * records and look nothing up.
 */
#include "make/update/filetime.h"

#include <cstdio>

#include "make/archives/archive_lookup.h"
#include "make/core/messages.h"
#include "make/update/dirsearch.h"
#include "make/update/omflib.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/held_statuses.h"

namespace kivo {

namespace {

// Formats twice: the first pass only measures, the second writes. The extra byte in the second
// size is for the terminator, which lands on the string's own.
std::string format(const char* pattern, auto... args) {
    int size = std::snprintf(nullptr, 0, pattern, args...);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, pattern, args...);
    return text;
}

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

// Text after the closing parenthesis is dropped, so `a.lib(b)c` gives `a.lib` and `b`. Either part
// may come back empty.
std::optional<MemberName> split_member(std::string_view name) {
    std::size_t open = name.find('(');
    if (open == std::string_view::npos) return std::nullopt;
    std::size_t close = name.find(')', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return MemberName{std::string(name.substr(0, open)), std::string(name.substr(open + 1, close - open - 1))};
}

FileTime file_time(std::string_view name, std::uint32_t held) {
    if (std::optional<MemberName> parts = split_member(name)) return member_time(parts->library, parts->member);
    // A held position without an answer falls back to the file system, so a released prefetch
    // costs only the lookup.
    std::optional<FileStatus> status = held != NO_HELD_STATUS ? held_status(held) : std::nullopt;
    if (!status) status = file_system().status(name);
    if (!status) return 0;
    // Asked only once the file is known to exist; a nonzero revision or version time takes the
    // place of the file's own, the pvcs one first.
    if (FileTime revision = pvcs_revision_time(name)) return revision;
    if (FileTime version = tlib_version_time(name)) return version;
    return status->time;
}

FileTime file_time(std::string_view name) { return file_time(name, NO_HELD_STATUS); }

FileTime member_time(std::string_view library_path, std::string_view member) {
    // The library as named, directory included: its last component alone
    // could be another file.
    Target* library = locate(library_path, true);
    MemberInfo info = library_member(library_path, member);
    switch (info.result) {
        case MemberLookup::unstamped: return library ? library->time : 0;
        case MemberLookup::stamped: return info.stamp.time;
        default: return 0;
    }
}

void resolve_member(Target* target) {
    if (target->has_found_path) return;
    std::optional<MemberName> parts = split_member(target->name);
    if (!parts) return;
    Target* library = locate(parts->library, true);
    std::string library_name = library ? library->file_name().str() : parts->library;
    std::string formed = library_name + "(" + parts->member + ")";
    std::optional<MemberName> again = split_member(formed);
    // Splitting the formed name again looks up the same parts that file_time would get from the
    // found path. The time is stored even when it is 0, the found path only when the member
    // exists.
    target->time = again ? member_time(again->library, again->member) : 0;
    if (target->time != 0) {
        set_found_path(target, formed);
    }
}

void touch(std::string_view name, bool quiet, bool really) {
    if (!quiet) {
        print_output("touch(%.*s)\n", static_cast<int>(name.size()), name.data());
        console().flush_output();
    }
    if (!really) return;
    FileTime now = current_time();
    // A string_view need not end in a null, which `%s` in the warnings relies on.
    std::string quoted(name);
    if (std::optional<MemberName> parts = split_member(name)) {
        if (!touch_member(parts->library, parts->member, now)) make_warning("Can't touch `%s'", quoted.c_str());
        return;
    }
    // An existing file only gets its time set: opening it for writing
    // would empty it.
    FileSystem& fs = file_system();
    if (std::optional<FileStatus> status = fs.status(name)) {
        if (status->is_directory || status->read_only || !fs.set_time(name, now))
            make_warning("Can't touch `%s'", quoted.c_str());
        return;
    }
    if (!fs.write_file(name, "")) make_warning("Can't touch `%s'", quoted.c_str());
}

FileTime current_time() { return current_file_time(); }

// Unpacks the DOS bit fields: 0x00210000 is month 1, day 1 of 1980 and gives 0. The last year the
// fields can hold, 2107, still fits 32 bits unsigned but not signed.
std::uint32_t seconds_since_1980(FileTime time) {
    static constexpr int month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int year = 1980 + static_cast<int>(time >> 25);
    int month = static_cast<int>((time >> 21) & 0x0F);
    int day = static_cast<int>((time >> 16) & 0x1F);
    std::int64_t days = 0;
    for (int y = 1980; y < year; ++y) days += is_leap(y) ? 366 : 365;
    if (month >= 1 && month <= 12)
        for (int m = 1; m < month; ++m) days += month_days[m - 1] + (m == 2 && is_leap(year) ? 1 : 0);
    days += day - 1;
    std::int64_t hour = (time >> 11) & 0x1F, minute = (time >> 5) & 0x3F, seconds = time & 0x1F;
    // The seconds field counts in steps of two.
    std::int64_t total = (((days * 24) + hour) * 60 + minute) * 60 + 2 * seconds;
    return static_cast<std::uint32_t>(total);
}

// Each form pads to 8 characters: 5 gives `       5`, 65 gives `    1:05`, 3725 gives ` 1:02:05`.
// From a day up the remainder is dropped, so 90000 gives `   1 day`.
std::string age_text(std::int64_t seconds) {
    std::int64_t days = seconds / 86400;
    if (days != 0) return days > 1 ? format("%*d days", 3, static_cast<int>(days)) : format("%*d day", 4, 1);
    int h = static_cast<int>(seconds / 3600), m = static_cast<int>(seconds / 60 % 60),
        s = static_cast<int>(seconds % 60);
    std::string text = h > 0 ? format("%2d:", h) : "   ";
    text += h > 0 ? format("%02d:", m) : m > 0 ? format("%2d:", m) : "   ";
    text += h > 0 || m > 0 ? format("%02d", s) : format("%2d", s);
    return text;
}

void trace_target(const Target* target, const Target* parent) {
    std::string detail;
    if (!parent) {
    } else if (target->attr_on & ATTR_CHAINED) {
        detail = "chained";
    } else if (target->time == 0) {
        detail = "nonexistent";
    } else if (parent->time == 0) {
        detail = "NEWER (nonexisting " + parent->file_name().str() + ")";
    } else {
        // Widened before subtracting, so that an older target gives a negative difference instead
        // of wrapping.
        std::int64_t d = static_cast<std::int64_t>(seconds_since_1980(target->time)) -
                         static_cast<std::int64_t>(seconds_since_1980(parent->time));
        const char* parent_name = parent->file_name().c_str();
        if (d == 0)
            detail = format("same age as %s", parent_name);
        else
            detail =
                format("%s than %-12s by %s", d > 0 ? "NEWER" : "older", parent_name, age_text(d > 0 ? d : -d).c_str());
    }
    trace_target_note(target, detail.c_str());
}

void trace_target_note(const Target* target, const char* note) {
    NameText name = target->file_name();
    // Pads the note to a common column: a 10-character name at indent 4 gets 22 spaces, and a name
    // too long for the column still gets one.
    int width = 36 - static_cast<int>(name.size()) - trace_indent();
    if (width < 1) width = 1;
    trace_line("%s%*s%s", name.c_str(), width, "", note);
}

}  // namespace kivo
