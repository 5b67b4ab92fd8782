#pragma once
// Taking a command line apart the way the DOS interpreter does: the
// command name and argument words.
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

struct CommandHead {
    std::string name;       // leading name in lower case ("echo" of "ECHO.")
    std::string_view rest;  // from the character that ended the name on
};

// The name ends at white space or at a character that DOS accepts right
// after an internal command name (`echo.`, `cd..`, `cd\`).
CommandHead split_command_name(std::string_view line);

bool is_internal_command(std::string_view lower_name);

// The first word: up to white space or a redirection or pipe character.
std::string_view first_word(std::string_view line);

// True when the word's extension is .bat in any case.
bool is_batch_name(std::string_view word);

// Argument words, separated by white space, `,`, `;` or `=`; double
// quotes group. keep_quotes leaves the quotes in the word (batch
// arguments), otherwise they are removed (file names).
std::vector<std::string> split_words(std::string_view text, bool keep_quotes);

std::string_view trim(std::string_view text);
std::string_view trim_left(std::string_view text);
bool is_blank(char c);
std::string lower(std::string_view text);
bool equal_folded(std::string_view a, std::string_view b);

}  // namespace kivo
