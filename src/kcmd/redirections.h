#pragma once
// The redirections `<`, `>` and `>>` of a command the interpreter carries
// out itself (or of a batch file it runs), taken out of its text.
#include <optional>
#include <string>
#include <vector>

namespace kivo {

struct Redirection {
    bool input = false;   // `<`
    bool append = false;  // `>>`
    std::string name;     // as written
};

// Removes every redirection outside double quotes from text, together
// with the blanks before it, and returns them in order; none when an
// operator has no file name (a syntax error).
std::optional<std::vector<Redirection>> take_redirections(std::string& text);

// The host name for a redirection target: the DOS device NUL (any case,
// with or without a colon or extension) is the null device.
std::string redirection_target(const std::string& name);

}  // namespace kivo
