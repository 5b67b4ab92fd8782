#pragma once
// The command line and MFLAGS: options, NAME=value definitions and goals.
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

inline constexpr const char* MAKE_OPTION_STRING = "ab:def:hHijknpqrstuzDM:m1#:V";
inline constexpr std::size_t MFLAGS_MAX_WORDS = 511;

// Applies every option of words[1..], then takes the remaining words as
// definitions or goals. words[0] is not looked at.
void apply_options(const std::vector<std::string>& words);
// Whether the words hold -z.
bool has_z_option(const std::vector<std::string>& words);
// Applies the options held in a macro value.
void read_mflags(std::string_view value);
// The MFLAGS text for the current flags.
std::string mflags_text();
// (Re)defines MFLAGS from the current flags.
void set_mflags();

// The usage text, without a final newline.
void print_usage_text();
[[noreturn]] void print_usage();
void print_banner();

}  // namespace kivo
