#pragma once
// Writing the makefile: the temporary copy's lines with the definitions
// of gendep's macros rewritten, then one dependency line per object.
//
// An existing makefile is replaced only once the new text is complete
// (written beside it, its mode kept), so a failure half-way leaves it as
// it was; "-" writes to standard output.
#include <string>
#include <string_view>

#include "shared/macros.h"

namespace kivo::gendep {

inline constexpr std::size_t WRAP_COLUMN = 76;
// Distinct names one dependency line can hold.
inline constexpr std::size_t DEPENDENCY_NAMES_MAX = 8063;

// The definition line written in place of a template's: the name, tabs so
// that `=` lands in column 16, and the value (a list wrapped at column 76).
std::string definition_text(const Macro& macro);

// The lines of the temporary copy `copy` as they are to be written.
std::string rewritten_template(std::string_view copy);

// The dependency lines for every object that has includes.
std::string dependency_lines();

// Steps of the last stage: reads the temporary copy and writes the
// makefile named in the options.
void write_makefile();

}  // namespace kivo::gendep
