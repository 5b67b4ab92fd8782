#pragma once
// Long options (`--name`, `--name=value`), a Linux extension. They are
// taken out of the command line before the option scanner sees it, so
// every option of the dialect keeps its meaning.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

struct LongOption {
    std::string_view name;  // without the dashes
    bool takes_value;       // `--name=value` allowed; `--name` alone gives no value
};

struct LongOptionFound {
    std::string_view name;
    std::optional<std::string> value;
};

struct LongOptionScan {
    std::vector<LongOptionFound> found;
    std::optional<std::string> fault;  // first word that names a known option wrongly
};

// Removes the known long options from words[1..]. A word is left alone
// after `--` and where it is the value of an option letter of
// `option_string` (`-f --graph` names a makefile). Unknown `--words` stay
// for the scanner, which reports them as before.
LongOptionScan take_long_options(std::vector<std::string>& words, std::span<const LongOption> known,
                                 const char* option_string, char switch_char);

}  // namespace kivo
