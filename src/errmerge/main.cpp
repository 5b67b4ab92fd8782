/*
 * Hands the command line, without the program name, to errmerge_main and exits with its status.
 */
#include <string>
#include <vector>

#include "errmerge/errmerge.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
    kivo::exit_process(kivo::errmerge_main(words));
}
