#include <string>
#include <vector>

#include "gendep/driver.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    std::vector<std::string> words(argv, argv + argc);
    if (words.empty()) words.emplace_back("gendep");
    kivo::exit_process(kivo::gendep::gendep_main(words));
}
