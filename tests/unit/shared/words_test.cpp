/*
 * Checks word_splitter, which takes a text on the first call and null on later ones, and returns
 * null when the words run out. Open splits nest: a new text suspends the current one until its own
 * words are used up. Each test gets a fresh SharedRun.
 */
#include <gtest/gtest.h>

#include "shared/shared_run.h"
#include "shared/words.h"
#include "support/fresh_run.h"
#include "support/test_host.h"

namespace kivo {
namespace {

class WordSplitterTest : public ::testing::Test {
protected:
    testing::FreshRun<SharedRun> run;
};

TEST_F(WordSplitterTest, SplitsAtCLocaleWhiteSpaceInPlace) {
    char text[] = "  one\ttwo\r\nthree\v\ffour ";
    std::vector<std::string> words;
    for (char* w = word_splitter(text); w; w = word_splitter(nullptr)) words.emplace_back(w);
    EXPECT_EQ(words, (std::vector<std::string>{"one", "two", "three", "four"}));
    EXPECT_EQ(word_splitter(nullptr), nullptr);
}

TEST_F(WordSplitterTest, InnerSplitResumesTheOuterOne) {
    char outer[] = "a b c";
    char inner[] = "x y";
    std::vector<std::string> words;
    words.emplace_back(word_splitter(outer));
    // The null that ends this loop also closes the inner split, so the next call with null yields
    // b.
    for (char* w = word_splitter(inner); w; w = word_splitter(nullptr)) words.emplace_back(w);
    for (char* w = word_splitter(nullptr); w; w = word_splitter(nullptr)) words.emplace_back(w);
    EXPECT_EQ(words, (std::vector<std::string>{"a", "x", "y", "b", "c"}));
}

TEST_F(WordSplitterTest, TwentyFirstNestedStartIsInternalError1) {
    testing::ScopedReporter reporter;
    // The second word of each text stays unread, which keeps twenty splits open when the next one
    // starts.
    std::vector<std::string> texts(21, "w w");
    for (int i = 0; i < 20; ++i) ASSERT_NE(word_splitter(texts[i].data()), nullptr);
    try {
        word_splitter(texts[20].data());
        FAIL() << "no fatal report";
    } catch (const testing::FatalReport& report) {
        EXPECT_EQ(report.message, "Internal error 1");
    }
}

}  // namespace
}  // namespace kivo
