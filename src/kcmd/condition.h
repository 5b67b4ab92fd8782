#pragma once
// The tests of `if`: [not] errorlevel N, [not] exist name, [not] a==b,
// each followed by the command to run.
#include <optional>
#include <string>
#include <string_view>

namespace kivo {

struct Condition {
    enum class Kind { errorlevel, exist, equal };
    Kind kind = Kind::equal;
    bool negate = false;
    long level = 0;       // errorlevel
    std::string left;     // equal: left side; exist: the name
    std::string right;    // equal: right side
    std::string command;  // what runs when the test holds
};

// Parses the text after `if`; none for a syntax error (a test missing
// its operand or its command, a level that is not a number).
std::optional<Condition> parse_condition(std::string_view text);

}  // namespace kivo
