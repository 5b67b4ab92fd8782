#pragma once
// The questions of -i: the name of the program (or library) and the
// installation directory, defaulting to the template's definitions.
namespace kivo::gendep {

void ask_interactive_questions();

}  // namespace kivo::gendep
