/*
 * Takes the text after `if` apart from left to right, with one position that each helper moves on.
 * An optional `not` comes first, then the keyword of a test; text with neither keyword is read as
 * a comparison. What follows the test is kept unparsed as the command, for the interpreter to run.
 */
#include "kcmd/condition.h"

#include "kcmd/line_parse.h"

namespace kivo {
namespace {

// A token up to white space (or up to `==` when stop_at_equals), quotes
// grouping; pos moves past it.
std::string take_token(std::string_view text, size_t& pos, bool stop_at_equals) {
    std::string token;
    bool quoted = false;
    while (pos < text.size()) {
        char c = text[pos];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && is_blank(c))
            break;
        else if (!quoted && stop_at_equals && c == '=' && pos + 1 < text.size() && text[pos + 1] == '=')
            break;
        // Quotes stay in the token, and so does a lone `=`: `a=b==c` gives `a=b` as the left side.
        token += c;
        ++pos;
    }
    return token;
}

void skip_blanks(std::string_view text, size_t& pos) {
    while (pos < text.size() && is_blank(text[pos])) ++pos;
}

// The keyword at pos when it is followed by white space.
bool take_keyword(std::string_view text, size_t& pos, std::string_view keyword) {
    // The blank after the word is required, so `not==x` is a comparison whose left side is `not`.
    if (text.size() - pos <= keyword.size() || !equal_folded(text.substr(pos, keyword.size()), keyword) ||
        !is_blank(text[pos + keyword.size()]))
        return false;
    pos += keyword.size();
    skip_blanks(text, pos);
    return true;
}

}  // namespace

std::optional<Condition> parse_condition(std::string_view text) {
    Condition c;
    size_t pos = 0;
    skip_blanks(text, pos);
    if (take_keyword(text, pos, "not")) c.negate = true;
    if (take_keyword(text, pos, "errorlevel")) {
        c.kind = Condition::Kind::errorlevel;
        std::string number = take_token(text, pos, false);
        // Nine digits at most fit a 32-bit long, so std::stol cannot throw; a sign is refused as
        // well.
        if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        c.level = std::stol(number);
    } else if (take_keyword(text, pos, "exist")) {
        c.kind = Condition::Kind::exist;
        // Quotes only group here: `"a b.txt"` tests for a b.txt, while a comparison keeps them on
        // both sides.
        for (char ch : take_token(text, pos, false))
            if (ch != '"') c.left += ch;
        if (c.left.empty()) return std::nullopt;
    } else {
        c.kind = Condition::Kind::equal;
        c.left = take_token(text, pos, true);
        skip_blanks(text, pos);
        if (text.substr(pos, 2) != "==") return std::nullopt;
        pos += 2;
        skip_blanks(text, pos);
        c.right = take_token(text, pos, false);
    }
    skip_blanks(text, pos);
    c.command = std::string(text.substr(pos));
    if (c.command.empty()) return std::nullopt;
    return c;
}

}  // namespace kivo
