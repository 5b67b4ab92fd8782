#pragma once
// Reading the initialisation file, the template and the files they
// include with the reduced makefile language: conditional directives,
// `!include`, special targets, macro definitions; rule and shell lines are
// recognised and passed over.
#include <string>
#include <string_view>

#include "gendep/conditionals.h"

namespace kivo::gendep {

// Includes nested deeper than this are refused (a file that includes
// itself would otherwise never end).
inline constexpr unsigned INCLUDE_DEPTH_MAX = 64;

// State of one reading pass (initialisation file, template).
struct ReadPass {
    bool command_mode = false;  // after a rule line, until a definition
    ConditionalStack conditionals;
    unsigned include_depth = 0;
};

// Interprets every logical line of `content`; when `copy_to` is given,
// each raw line is appended to it first. Reading stops at the marker line
// unless dependency generation is off.
void read_lines(std::string_view content, std::string* copy_to, ReadPass& pass);

// read_lines with `name` as the current file (line count from 1) and the
// verbose "*** Read ***" / "*** Done ***" frame; the location is restored.
void read_file_text(std::string_view name, std::string_view content, std::string* copy_to, ReadPass& pass);

// A special target line: `name` is the part between the dot and the first
// blank or colon, `value` the text after the colon.
void apply_special_target(std::string_view name, std::string_view value);

// `.SUFFIXES` with this value: its words go in front of the suffix list,
// or the list is emptied when there are none.
void apply_suffixes(std::string_view value);

}  // namespace kivo::gendep
