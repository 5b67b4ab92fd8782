/*
 * Runs the option scanner over lists of words and compares a textual trace of what it returned.
 * The trace has the letters in order, then a bar, then the words from optind on, so one string
 * shows both the options and where scanning stopped.
 */
#include <gtest/gtest.h>

#include "shared/options.h"
#include "shared/shared_run.h"
#include "support/test_host.h"

namespace kivo {
namespace {

// Scans words with the option string of make and describes each result:
// a letter, "?x" for an unknown letter x, "x=value" for a value.
std::string scan(std::vector<std::string> words, char switch_char = '-') {
    // The first word is the program name, which the scanner skips.
    words.insert(words.begin(), "make");
    OptionScanner scanner;
    scanner.switch_char = switch_char;
    std::string seen;
    for (int letter; (letter = next_option(scanner, words, "ab:def:hHiknpqrstuzDM:m1#:V")) != OPTIONS_END;) {
        if (!seen.empty()) seen += ' ';
        // Tested before has_optarg, because an unknown letter is reported through optopt and has
        // no value to show.
        if (letter == '?')
            seen += std::string("?") + static_cast<char>(scanner.optopt);
        else if (scanner.has_optarg)
            seen += std::string(1, static_cast<char>(letter)) + "=" + scanner.optarg;
        else
            seen += static_cast<char>(letter);
    }
    seen += " |";
    for (size_t i = scanner.optind; i < words.size(); ++i) seen += " " + words[i];
    return seen;
}

TEST(OptionScanner, ScansLikeTheCommandLine) {
    struct Case {
        std::vector<std::string> words;
        const char* expected;
    } cases[] = {
        {{"-nk", "all"}, "n k | all"},
        {{"-n", "-k"}, "n k |"},
        {{"-fx.mak", "-f", "y.mak"}, "f=x.mak f=y.mak |"},
        {{"-nfx.mak", "t"}, "n f=x.mak | t"},
        {{"-#5,8"}, "#=5,8 |"},
        {{"--", "-n"}, " | -n"},
        {{"-", "-n"}, " | - -n"},
        {{"all", "-n"}, " | all -n"},
        {{"CFLAGS=-O", "-n"}, " | CFLAGS=-O -n"},
        {{"-x", "-H"}, "?x H |"},
        {{"-n:k"}, "n ?: k |"},
        {{"/n"}, " | /n"},
    };
    for (const auto& c : cases) EXPECT_EQ(scan(c.words), c.expected) << c.words[0];
}

TEST(OptionScanner, SwitchCharacterStandsForDash) { EXPECT_EQ(scan({"/n", "-k", "/fm.mak"}, '/'), "n k f=m.mak |"); }

TEST(OptionScanner, MissingValueIsFatal) {
    SharedRun run;
    testing::ScopedReporter reporter;
    try {
        // `-f` is the last word, so no value can follow it.
        scan({"-n", "-f"});
        FAIL() << "no fatal report";
    } catch (const testing::FatalReport& report) {
        EXPECT_EQ(report.message, "Option `f' needs value");
    }
}

}  // namespace
}  // namespace kivo
