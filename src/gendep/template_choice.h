#pragma once
// Choosing the makefile ("makefile", else "makefile.mak") and the
// template (-t, else the makefile itself, else makefile.prg or
// makefile.lib from the current directory or an INIT directory).
namespace kivo::gendep {

void choose_makefile_and_template();

}  // namespace kivo::gendep
