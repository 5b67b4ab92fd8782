/*
 * Makes one pass from left to right, so a `%` that comes in with an argument or a variable's value
 * is not expanded again.
 */
#include "kcmd/batch_expand.h"

namespace kivo {

std::string expand_batch_line(std::string_view line, const std::vector<std::string>& args,
                              const VariableLookup& lookup) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c != '%') {
            out += c;
            continue;
        }
        // Tested first, so `%%1` gives the text `%1` and not an argument.
        if (i + 1 < line.size() && line[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // Takes a single digit: `%12` is argument 1 followed by `2`.
        if (i + 1 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '9') {
            size_t index = static_cast<size_t>(line[i + 1] - '0');
            if (index < args.size()) out += args[index];
            ++i;
            continue;
        }
        size_t close = line.find('%', i + 1);
        // With no closing `%` only the sign itself is dropped; the text after it is copied as
        // usual.
        if (close == std::string_view::npos) continue;
        if (auto value = lookup(line.substr(i + 1, close - i - 1))) out += *value;
        i = close;
    }
    return out;
}

}  // namespace kivo
