#pragma once
// gendep's option words: the first pass over the real command line, and
// the full handling shared by the command line, GENDEP_FLAGS and
// GENDEP_SRCS (options, then NAME=value definitions, then project words).
#include <string>
#include <string_view>
#include <vector>

namespace kivo::gendep {

inline constexpr const char* GENDEP_OPTIONS = "b:cCd:ef:F:hHiIlLmMqQsSt:T:vzZ#:%:V";

enum class WordsOrigin { command_line, flags_macro, srcs_macro };

// words[0] is the program name.
void first_option_pass(const std::vector<std::string>& words);
void process_words(const std::vector<std::string>& words, WordsOrigin origin);

// GENDEP_FLAGS or GENDEP_SRCS: expanded, split into words and processed
// like a command line. False when the macro has no value.
bool process_macro_words(const char* macro_name, WordsOrigin origin);

// The values of -d, -# and -%.
int dependency_mode_from(std::string_view value);
void apply_table_sizes(std::string_view value);

}  // namespace kivo::gendep
