#pragma once
// gendep's run from the command line to the written makefile.
#include <string>
#include <vector>

namespace kivo::gendep {

// words[0] is the program as invoked. Returns the exit status of a
// complete run; reports, usage and interrupts end the process themselves.
int gendep_main(std::vector<std::string> words);

}  // namespace kivo::gendep
