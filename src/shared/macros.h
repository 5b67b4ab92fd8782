#pragma once
// The macro table: one record per name for the whole run, six precedence
// levels, environment variables imported on first lookup, and the record
// of where each macro was last defined.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "shared/name_table.h"

namespace kivo {

struct Target;  // make's target record; macros such as `?` designate one

// Macro flags.
inline constexpr std::uint16_t MF_NONE = 0x0000;  // a plain macro
inline constexpr std::uint16_t MF_EXPANDING = 0x0001;
inline constexpr std::uint16_t MF_DYNAMIC = 0x0002;
// Removed by an undef: found by no lookup until defined again.
inline constexpr std::uint16_t MF_UNDEFINED = 0x0004;
inline constexpr std::uint16_t MF_HIDDEN = 0x0008;
inline constexpr std::uint16_t MF_MAKE = 0x0010;
inline constexpr std::uint16_t MF_NEWER = 0x0040;
inline constexpr std::uint16_t MF_ALL = 0x0080;
inline constexpr std::uint16_t MF_ROOT = 0x0200;
inline constexpr std::uint16_t MF_MAKEFILE = 0x0400;
// gendep's list macros (SRCS, OBJS, HDRS, EXTHDRS): the value mirrors a
// list of file names that the makefile writer spells out itself.
inline constexpr std::uint16_t MF_FILE_LIST = 0x8000;

// Precedence levels, lowest first.
inline constexpr std::int16_t PREC_ENVIRONMENT = 0;
inline constexpr std::int16_t PREC_MAKEFILE = 1;
inline constexpr std::int16_t PREC_ENV_OVERRIDE = 2;
inline constexpr std::int16_t PREC_SET = 3;
inline constexpr std::int16_t PREC_COMMAND_LINE = 4;
inline constexpr std::int16_t PREC_INTERNAL = 5;

struct Macro {
    std::string name;                  // spelling of the first definition
    std::optional<std::string> value;  // absent: defined without a value
    Target* target = nullptr;          // for MF_NEWER / MF_ALL
    std::uint16_t flags = 0;
    std::int16_t precedence = 0;
    const char* where = nullptr;  // makefile or "command"/"internal"/"environ"
    unsigned line = 0;
};

struct MacroTable {
    std::deque<Macro> records;  // stable addresses; never removed
    NameTable<Macro> index;
    // Set when a lookup meets an MF_MAKE macro: the shell line being
    // prepared invokes make and runs even under -n. The runner clears it.
    bool make_reference_seen = false;
};

MacroTable& macro_table();

// Finds a macro; imports an environment variable of that exact name on
// first lookup. Warns "Macro `%s' not found" under macro warnings unless
// quiet.
Macro* macro_lookup(std::string_view name, bool quiet);

// Defines a name (cut at its first white-space character) unless a
// definition of higher precedence exists; returns the record holding the
// name either way.
Macro* macro_define(std::string_view name, std::optional<std::string> value, std::uint16_t flags,
                    std::int16_t precedence);

// Removes the definition of a name (an environment variable too) when its
// precedence is at most `highest`; later lookups find nothing, the
// environment is not read again, and a definition brings it back.
void macro_undefine(std::string_view name, std::int16_t highest);

// `NAME += text`.
void macro_append(std::string_view name, std::string_view text, std::int16_t precedence);

// A new record at the head of its chain (no check for an existing one).
Macro* macro_create(std::string_view name);

// Only the table: no environment import, no warning.
Macro* macro_find(std::string_view name);

// Queries of conditional expressions.
[[nodiscard]] bool macro_is_defined(std::string_view name);
[[nodiscard]] bool macro_is_null(std::string_view name);
std::size_t macro_length(std::string_view name);

// The name cut at its first white-space character.
std::string_view macro_name_part(std::string_view name);

}  // namespace kivo
