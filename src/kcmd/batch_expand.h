#pragma once
// Replacement of `%` forms in a batch line before it runs.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

using VariableLookup = std::function<std::optional<std::string>(std::string_view)>;

// `%%` gives `%`, `%0`-`%9` the batch arguments (empty past the last),
// `%NAME%` the variable (empty when unset). A `%` that starts none of
// these is dropped, as DOS does.
std::string expand_batch_line(std::string_view line, const std::vector<std::string>& args,
                              const VariableLookup& lookup);

}  // namespace kivo
