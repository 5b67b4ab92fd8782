#pragma once
// gendep's settings and run state: options from the command line,
// GENDEP_FLAGS and GENDEP_SRCS, the chosen makefile and template, the
// temporary copy and the suffix list. Part of the current run.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/tempfile.h"

namespace kivo::gendep {

// dependency_mode values.
inline constexpr int DEP_NONE = 0;    // no dependency generation
inline constexpr int DEP_LOCAL = 1;   // headers found in local directories
inline constexpr int DEP_SYSTEM = 2;  // all headers, system directories included

// debug_flags bits that gendep itself tests.
inline constexpr unsigned GENDEP_DBG_NO_BANNER = 0x0400;
inline constexpr unsigned GENDEP_DBG_NO_TABLE_SIZES = 0x0800;

inline constexpr unsigned DEFINE_TABLE_SIZE_INITIAL = 8192;
inline constexpr std::int32_t STRING_TABLE_SIZE_INITIAL = 65536;
inline constexpr unsigned DEFINE_TABLE_SIZE_MAX = 65535;

inline constexpr const char* MARKER_LINE = "### KIVO GENDEP:  Do not remove this line!  Automatic dependencies follow.";
// The part of the marker line that ends a template, compared without case.
inline constexpr const char* MARKER_START = "### KIVO GENDEP:";

struct GendepOptions {
    int dependency_mode = DEP_LOCAL;                             // -d
    bool c_mode = false;                                         // -c
    bool slow = false;                                           // -s
    bool macro_replace = false;                                  // -m
    bool interactive = false;                                    // -i
    bool library = false;                                        // -l
    bool quiet = false;                                          // -q
    bool verbose = false;                                        // -v
    bool ignore_flags = false;                                   // -z (command line only)
    unsigned define_table_size = DEFINE_TABLE_SIZE_INITIAL;      // entries
    std::int32_t string_table_size = STRING_TABLE_SIZE_INITIAL;  // bytes
    std::string makefile_name;                                   // -f; "-" is standard output
    std::string template_name;                                   // -t; "-" is standard input
    std::optional<std::string> init_file;                        // -b
};

struct GendepState {
    GendepOptions options;
    std::string program_name = "gendep";  // argv[0]
    char switch_char = '-';
    char directive_char = '!';  // .DIRECTIVE_CHAR

    // Project words and whether they came from the real command line.
    std::vector<std::string> project_words;
    bool project_words_from_command_line = false;
    // Expanded GENDEP_FLAGS / GENDEP_SRCS texts, kept for the run.
    std::vector<std::string> kept_texts;

    // Suffixes in priority order (.SUFFIXES).
    std::vector<std::string> suffixes;

    // The template chosen: none, or a name with its text when it has
    // already been read while choosing it.
    bool has_template = false;
    std::string template_path;
    std::optional<std::string> template_text;

    // The temporary copy of the template, while it exists, held open: it
    // is read back through its descriptor, never by name.
    std::optional<TempFile> temp_copy;

    // The makefile as it was found at the start, when it existed: the one
    // file its replacement may take the place of.
    std::optional<FileIdentity> makefile_identity;
};

GendepState& gendep_state();

// Shorthand for the settings.
inline GendepOptions& gendep_options() { return gendep_state().options; }

}  // namespace kivo::gendep
