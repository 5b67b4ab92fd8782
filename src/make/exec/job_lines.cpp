#include "make/exec/job_lines.h"

#include <string_view>

#include "make/core/flavour.h"
#include "shared/names.h"
#include "shared/words.h"

namespace kivo {
namespace {

bool contains_ignoring_case(std::string_view text, std::string_view word) {
    if (word.size() > text.size()) return false;
    for (size_t i = 0; i + word.size() <= text.size(); ++i)
        if (equal_ignoring_case(text.substr(i, word.size()), word)) return true;
    return false;
}

bool is_prefix(char c) { return c == '-' || c == '@' || c == '=' || c == '~' || c == '^' || c == '*' || is_white(c); }

}  // namespace

bool any_set_lines(const TargetTable& table) {
    for (const ShellLine& line : table.lines)
        if (contains_ignoring_case(line.text, "%set")) return true;
    return false;
}

bool lines_must_run_alone(const ShellLine* lines, bool set_lines_anywhere) {
    for (const ShellLine* line = lines; line; line = line->next) {
        std::string_view text = line->text;
        size_t p = 0;
        for (; p < text.size() && is_prefix(text[p]); ++p)
            if (!OS2_BUILD && (text[p] == '^' || text[p] == '*')) return true;
        if (contains_ignoring_case(text, "%set")) return true;
        if (!set_lines_anywhere) continue;
        std::string_view rest = text.substr(p);
        if (contains_ignoring_case(rest, "%do") || rest.starts_with('.') || rest.starts_with('$')) return true;
    }
    return false;
}

}  // namespace kivo
