/*
 * Counts the marks at the front of an expanded command line in one pass that stops at the first
 * character that is none of them.
 */
#include "make/exec/line_prefixes.h"

#include "shared/words.h"

namespace kivo {

LinePrefixes parse_line_prefixes(std::string_view expanded) {
    LinePrefixes prefixes;
    size_t p = 0;
    for (; p < expanded.size(); ++p) {
        char c = expanded[p];
        if (c == '-')
            ++prefixes.ignore;
        else if (c == '@')
            ++prefixes.silent;
        else if (c == '=')
            prefixes.reread = true;
        else if (c == '^')
            prefixes.overlay_exec = true;
        else if (c == '*')
            prefixes.miser = true;
        else if (c != '~' && c != ' ' && c != '\t')
            break;
    }
    // `- @-del x` gives ignore 2, silent 1 and the command `del x`.
    prefixes.command = std::string(skip_white(expanded.substr(p)));
    return prefixes;
}

}  // namespace kivo
