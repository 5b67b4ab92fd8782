#pragma once
// Names gendep will not write into a makefile: a name that holds a line
// end or another control character would split the line it is written on,
// and the next make would read whatever follows as makefile text.
#include <string>
#include <string_view>

namespace kivo::gendep {

// The name with every control character shown as an escape (\n, \r, \t,
// \xHH), for a report.
std::string escaped_name(std::string_view name);

// Whether the name holds a control character.
bool holds_control_character(std::string_view name);

// True (after a warning that names the file) when the name holds a
// control character; `what` says what kind of file it is.
bool refused_name(std::string_view name, const char* what);

}  // namespace kivo::gendep
