#pragma once
// Modifier lists of macro references: `$(X,F,R)`, `$(X:.c=.obj)`,
// `$(X,M\.c$$)`, `$(X,S/a/b/)`, `$(X,W+)` ...
//
// A list is split into tokens at `,` (`\,` is a comma inside a token,
// `\\,` a backslash before a separating comma). Each token is applied to
// the whole result of the one before it:
//   - a token with an `=` (not written `\=`) is a substitution old=new
//     over the whole text, case-folded while names ignore case;
//   - an empty token drops every word and keeps the white space;
//   - any other token is a string of letters applied word by word.
#include <cstddef>
#include <string>
#include <string_view>

namespace kivo {

// Applies `list` to the part of `buffer` from `start` on, in place.
void apply_modifier_list(std::string& buffer, std::size_t start, std::string_view list);

// The same, returning the result.
std::string apply_modifiers(std::string_view text, std::string_view list);

// The separator of the W modifier with its escapes decoded.
std::string decode_separator(std::string_view written);

}  // namespace kivo
