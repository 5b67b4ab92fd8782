#pragma once
// A wildcard target name applied to a source name, as `ren *.c *.bak` and
// `copy *.c *.bak` do: name and extension are handled apart; `?` takes
// the source's character at that place, `*` the rest of the source part.
#include <string>
#include <string_view>

namespace kivo {

std::string apply_name_pattern(std::string_view pattern, std::string_view name);

}  // namespace kivo
