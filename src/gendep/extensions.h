#pragma once
// Extension records and the VPATH lists, made from the template's and the
// built-in .TYPE, .BUILD, .HDR, .HDRPATH, GENDEP_SUFFIX and VPATH macros.
// They are part of the current run.
#include <boost/unordered/unordered_flat_map.hpp>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gendep/search.h"
#include "gendep/text_keys.h"

namespace kivo::gendep {

// ExtensionRecord types.
inline constexpr std::uint16_t EXT_TYPE_SOURCE = 's';
inline constexpr std::uint16_t EXT_TYPE_HEADER = 'h';

// ExtensionRecord flags.
inline constexpr std::uint8_t EXT_LISTED = 0x01;  // an SRCS file has this extension
inline constexpr std::uint8_t EXT_C = 0x02;       // scanned as C

struct ExtensionRecord {
    ExtensionRecord* next = nullptr;
    std::string ext;                            // ".c"
    std::optional<std::string> header_pattern;  // .HDR.ext, not expanded
    std::optional<std::string> header_path;     // .HDRPATH.ext, not expanded
    ExtensionRecord* build = nullptr;           // the object extension
    std::uint16_t type = 0;                     // EXT_TYPE_*, 0 neither
    std::uint8_t flags = 0;
};

struct VpathList {
    std::string ext;  // the extension served
    SearchList dirs;
};

struct ExtensionState {
    std::deque<ExtensionRecord> records;  // stable addresses
    ExtensionRecord* first = nullptr;     // newest first
    std::optional<SearchList> default_vpath;
    std::vector<VpathList> vpaths;  // per extension, newest first
    // Whether a path names a normal file, as found the first time.
    boost::unordered_flat_map<std::string, KnownFile> known_files;
    std::size_t held_files = 0;  // of them, held open for their read
    // The records find_extension found, by the text asked about, for the
    // name comparison in force then. A record is made only for a text no
    // record matches, so a new one never takes the place of an answer.
    boost::unordered_flat_map<std::string, ExtensionRecord*, TextHash, TextEqual> found_extensions;
    bool found_extensions_fold = false;
    // The last of them, and the text it was found by.
    std::string last_found_text;
    ExtensionRecord* last_found = nullptr;
};

ExtensionState& extension_state();

void setup_extensions();

// The record of an extension (compared like names); nullptr when none.
ExtensionRecord* find_extension(std::string_view ext);
// The record, made on first mention.
ExtensionRecord* extension_record(std::string_view ext);
// The record of a file name's extension.
ExtensionRecord* extension_record_of(std::string_view name);

// The verbose listing of the extensions SRCS uses.
void list_extensions();

}  // namespace kivo::gendep
