#pragma once
// Target records, prerequisite links, shell lines and the target table.
#include <boost/unordered/unordered_flat_map.hpp>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dostime.h"
#include "shared/name_table.h"

namespace kivo {

// Attribute bits (attr_on, attr_off, global_attributes).
inline constexpr std::uint16_t ATTR_PHONY = 0x0001;
inline constexpr std::uint16_t ATTR_MAKE = 0x0002;
inline constexpr std::uint16_t ATTR_REREAD = 0x0004;
inline constexpr std::uint16_t ATTR_PRECIOUS = 0x0008;
inline constexpr std::uint16_t ATTR_IGNORE = 0x0010;
inline constexpr std::uint16_t ATTR_SILENT = 0x0020;
inline constexpr std::uint16_t ATTR_MISER = 0x0040;
inline constexpr std::uint16_t ATTR_CHAIN = 0x0080;
inline constexpr std::uint16_t ATTR_IMPLICIT = 0x0100;
// Under -j the target's commands run with nothing beside them.
inline constexpr std::uint16_t ATTR_NOTPARALLEL = 0x0200;
// Internal bits of attr_on.
inline constexpr std::uint16_t ATTR_CHAINED = 0x4000;
inline constexpr std::uint16_t ATTR_EXPLICIT = 0x8000;

// State bits.
inline constexpr std::uint16_t TS_MEMBER = 0x0001;
inline constexpr std::uint16_t TS_OPEN = 0x0004;
inline constexpr std::uint16_t TS_VISITED = 0x0008;
inline constexpr std::uint16_t TS_SUFFIXED = 0x0010;
inline constexpr std::uint16_t TS_FAILED = 0x0020;
inline constexpr std::uint16_t TS_FROM_INIT = 0x0040;
inline constexpr std::uint16_t TS_IN_PROGRESS = 0x0080;  // the walk is making it or its prerequisites
// Another record's name differs from this one's only in case: a lookup of
// the name may find the other one.
inline constexpr std::uint16_t TS_CASE_TWIN = 0x0100;

// No file time is held for the record (see held_status).
inline constexpr std::uint32_t NO_HELD_STATUS = 0xFFFFFFFFu;

struct Target;

struct ShellLine {
    ShellLine* next = nullptr;
    const char* file = nullptr;  // makefile it was read from
    unsigned line = 0;
    std::string text;  // as written, unexpanded
};

struct PrereqLink {
    Target* target = nullptr;
    PrereqLink* next = nullptr;
    // `.WAIT` stood before it: under -j it waits for the links before it.
    bool wait_before = false;
};

// How a record was defined: only named so far (as a prerequisite, by a
// directive), or as a target of a `:` or a `::` rule line.
enum class RuleColons : std::uint16_t { none = 0, single = 1, double_colon = 2 };

struct Target {
    ShellLine* commands = nullptr;
    PrereqLink* prereqs = nullptr;
    PrereqLink* last_prereq = nullptr;  // appends stay O(1)
    Target* next_colon = nullptr;
    FileTime time = 0;
    std::uint16_t state = 0;
    std::uint16_t attr_on = 0;
    std::uint16_t attr_off = 0;
    RuleColons colons = RuleColons::none;
    std::uint32_t held_status = NO_HELD_STATUS;  // its file time looked up ahead of the walk
    bool has_found_path = false;
    NameText found_path;  // set by a lookup (set_found_path); often the name itself
    NameText name;        // kept in the table's arena

    // The name shown in messages, traces and $@.
    NameText file_name() const { return has_found_path ? found_path : name; }
};

// (target, prerequisite) of a link, for duplicate checks in O(1).
using LinkKey = std::pair<const Target*, const Target*>;
struct LinkKeyHash {
    std::size_t operator()(const LinkKey& k) const noexcept {
        std::size_t a = std::hash<const Target*>{}(k.first);
        return a ^ (std::hash<const Target*>{}(k.second) + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
    }
};

struct TargetTable {
    std::deque<Target> records;  // stable addresses; never removed
    std::deque<PrereqLink> links;
    boost::unordered_flat_map<LinkKey, PrereqLink*, LinkKeyHash> link_index;  // links of long prerequisite lists
    std::deque<ShellLine> lines;
    NameTable<Target> index;
    std::uint16_t global_attributes = ATTR_CHAIN | ATTR_IMPLICIT;
    bool reading_init_file = false;    // TS_FROM_INIT for records defined now
    Target* default_target = nullptr;  // first ordinary target of the makefiles
};

TargetTable& target_table();

// Effective attributes: (attr_on | global_attributes) & ~attr_off.
std::uint16_t effective_attributes(const Target& t);

// The record of `name`, or nullptr when there is none.
[[nodiscard]] Target* find_target(std::string_view name);

// The record of `name` (a prerequisite, a name a directive gives), created
// when there is none; an existing one is left as it is.
Target* ensure_target(std::string_view name);

// The record a rule line with `colons` defines: a record so far only named
// takes the colons, a second `:` line redefines a rule (or a record from
// the initialisation file), a second `::` line chains a new record. Returns
// nullptr, after the warning, for a mix of : and ::.
[[nodiscard]] Target* define_target(std::string_view name, RuleColons colons);

// Links a prerequisite once, in order of first mention.
PrereqLink* add_prereq(Target* target, std::string_view name);

// Unlinks one prerequisite link of `target` (the walk drops a link that
// closes a cycle).
void remove_prereq(Target* target, const PrereqLink* link);

// The record was found as `path` (its own name or where the search found
// it); the text is kept by the table.
void set_found_path(Target* target, std::string_view path);

// The record is to be looked up again.
void clear_found_path(Target* target);

// A new shell line owned by the table.
ShellLine* new_shell_line(const char* file, unsigned line, std::string text);

}  // namespace kivo
