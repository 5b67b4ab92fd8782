#include <gtest/gtest.h>

#include "shared/long_options.h"

namespace kivo {
namespace {

constexpr LongOption KNOWN[] = {{"help", false}, {"graph", true}};

// Takes the long options out of words and describes the result: what was
// found, the fault if any, then the words left for the option scanner.
std::string take(std::vector<std::string> words) {
    words.insert(words.begin(), "make");
    LongOptionScan scan = take_long_options(words, KNOWN, "ab:f:n", '/');
    std::string seen;
    for (const LongOptionFound& found : scan.found)
        seen += std::string(found.name) + (found.value ? "=" + *found.value : "") + " ";
    if (scan.fault) seen += "!" + *scan.fault + " ";
    seen += "|";
    for (size_t i = 1; i < words.size(); ++i) seen += " " + words[i];
    return seen;
}

TEST(LongOptions, TakesOnlyKnownLongWordsOutsideValuesAndAfterEnd) {
    struct Case {
        std::vector<std::string> words;
        const char* expected;
    } cases[] = {
        {{"--help"}, "help |"},
        {{"-n", "--graph", "all"}, "graph | -n all"},
        {{"--graph=g.dot", "-n"}, "graph=g.dot | -n"},
        {{"all", "--graph"}, "graph | all"},
        // the value of an option letter, attached or not, stays
        {{"-f", "--help", "x"}, "| -f --help x"},
        {{"-nf", "--help"}, "| -nf --help"},
        {{"/f", "--help"}, "| /f --help"},
        {{"-ffile", "--help"}, "help | -ffile"},
        // after -- everything is a goal or a definition
        {{"--", "--help"}, "| -- --help"},
        // unknown long words are left for the scanner to report
        {{"--helpme", "--x"}, "| --helpme --x"},
        {{"--help=yes", "--graph="}, "!--help=yes |"},
    };
    for (const Case& c : cases) EXPECT_EQ(take(c.words), c.expected);
}

}  // namespace
}  // namespace kivo
