/*
 * Builds the run before datemark_main(), which needs its state, and exits with the returned
 * status.
 */
#include <string>
#include <vector>

#include "datemark/datemark.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
    kivo::DatemarkRun run;
    kivo::exit_process(kivo::datemark_main(words));
}
