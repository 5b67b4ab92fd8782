#pragma once
// The temporary copy of the template ("mfXXXXXX" in the current
// directory, created exclusively): the template's lines up to its marker
// line, then a fresh marker line when dependencies are generated.
namespace kivo::gendep {

void create_temp_copy();

}  // namespace kivo::gendep
