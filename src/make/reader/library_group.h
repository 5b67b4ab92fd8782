#pragma once
// Library grouping: lib(a b c), written across words and even lines,
// names the members lib(a), lib(b), lib(c). The open group lives in
// reader_state().library_group.
#include <string>
#include <string_view>

namespace kivo {

// Passes one word through the grouping: false when it yields nothing,
// else the name goes to `name`.
bool group_library_word(std::string_view word, std::string& name);

}  // namespace kivo
