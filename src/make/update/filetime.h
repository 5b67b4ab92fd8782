#pragma once
// File times, library members, touch, and the -d trace line of the walk.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "make/core/targets.h"
#include "platform/dostime.h"

namespace kivo {

struct MemberName {
    std::string library;  // text before the first `(`
    std::string member;   // text up to the first `)` after it
};

// The two parts of a library(member) name; none for other names.
std::optional<MemberName> split_member(std::string_view name);

// The time of a file or of a library member; 0 when missing. `held` is
// the position of the name's answer looked up ahead, if there is one.
FileTime file_time(std::string_view name, std::uint32_t held);
FileTime file_time(std::string_view name);

// The time of a module in a library: its stamp, else the library's time;
// 0 when it is not there or the library cannot be read.
FileTime member_time(std::string_view library_path, std::string_view member);

// Finds the library of a member target and sets its time and found path.
void resolve_member(Target* target);

// -t: prints "touch(name)" unless quiet; unless `really` is false, sets the
// file's time (creating a missing file empty) or rewrites a member's stamp.
void touch(std::string_view name, bool quiet, bool really);

FileTime current_time();

// Seconds from 1980-01-01 00:00:00 to a time value (for traces).
std::uint32_t seconds_since_1980(FileTime time);

// The 8-character age text of a positive difference in seconds.
std::string age_text(std::int64_t seconds);

// The -d line for a target and its parent.
void trace_target(const Target* target, const Target* parent);
// A trace line for the target with a note in place of its age.
void trace_target_note(const Target* target, const char* note);

}  // namespace kivo
