#pragma once
// gendep's predefined macros and its initialisation file.
#include <optional>
#include <string>

namespace kivo::gendep {

// The internal macros make also has, with GENDEP in place of MAKE.
void define_internal_macros(const std::string& argv0);
// gendep's own: .SUFFIXES, the .BUILD/.TYPE/.HDR/.HDRPATH defaults,
// KIVO, GENDEPVERSION and OS.
void define_gendep_builtins();
// .HDRPATH.c unless the initialisation file defined it.
void define_c_header_path();

// The initialisation file's name: -b, else KIVOMAKECFG, else make.ini in
// the current directory, else the first INIT directory holding make.ini.
// An empty string means no file is wanted; none means none was found.
std::optional<std::string> find_init_file();
// Finds and reads the initialisation file, warning when there is none.
void read_init_file();

}  // namespace kivo::gendep
