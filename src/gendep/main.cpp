/*
 * Copies the arguments, makes the run current before gendep_main needs it, and exits with its
 * result.
 */
#include <string>
#include <vector>

#include "gendep/driver.h"
#include "gendep/gendep_run.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    std::vector<std::string> words(argv, argv + argc);
    if (words.empty()) words.emplace_back("gendep");
    kivo::gendep::GendepRun run;
    kivo::exit_process(kivo::gendep::gendep_main(words));
}
