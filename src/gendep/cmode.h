#pragma once
// The C-mode scanner: a subset of the C preprocessor that follows only the
// includes of the branches that are taken. Definitions come from the
// predefinitions (GENDEP_CDEFINES, or derived from CFLAGS) and from the
// #define and #undef lines of a source and the headers scanned for it.
// Lines are read whole, however long. The state is part of the current
// run.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gendep/c_expression.h"
#include "gendep/file_items.h"

namespace kivo::gendep {

// The macro holding the predefinitions.
inline constexpr const char* C_PREDEFINITION_MACRO = "GENDEP_CDEFINES";

inline constexpr std::size_t C_CONDITION_LEVELS = 32;

struct CPredefinition {
    std::string name;
    std::uint16_t kind = C_DEFINED;
    std::optional<std::string> value;
};

struct CDefinition {
    std::uint16_t kind = C_DEFINED;
    std::uint16_t unused = 0;
    std::optional<std::string_view> value;  // in the string table
};

// The definitions of one source and its headers. Texts live in a string
// table of fixed size; every #define and #undef takes a new record.
struct DefineTable {
    std::unique_ptr<CDefinition[]> records;
    std::size_t record_capacity = 0;
    std::size_t records_used = 0;
    std::unique_ptr<char[]> strings;
    std::size_t string_capacity = 0;
    std::size_t strings_used = 0;
    std::unordered_map<std::string_view, std::size_t> names;  // name -> record
};

struct CModeState {
    std::vector<CPredefinition> predefinitions;  // in the order of the words
    DefineTable table;
    bool define_table_warned = false;  // once per run
    bool string_table_warned = false;
};

CModeState& cmode_state();

void prepare_c_predefinitions();
// Sets the tables up for one source with the predefinitions entered.
void begin_c_source();
void end_c_source();

// Enters a definition; a full table is warned (once per run) and the
// definition dropped.
void enter_c_definition(std::string_view name, std::uint16_t kind, std::optional<std::string_view> value);
const CDefinition* find_c_definition(std::string_view name);

// Scans one file inside the scanning frame; returns its include list.
DependencyNode* scan_c_file(const std::string& path);

}  // namespace kivo::gendep
