#pragma once
// `$&` (.VERSION): the revision option or version text of the last
// archive lookup that gave a time.
#include <string_view>

namespace kivo {

void set_version_macro(std::string_view text);

}  // namespace kivo
