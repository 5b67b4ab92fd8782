/*
 * Decides which template lines are taken by keeping one level for each open `if'. A level
 * remembers whether its surroundings are active, so an inner branch can never be active inside a
 * skipped one. Every line has to pass through handle, also in skipped branches, or the levels
 * would no longer match the `endif' lines.
 */
#include "gendep/conditionals.h"

#include <string>

#include "gendep/gendep_state.h"
#include "gendep/logical_lines.h"
#include "gendep/messages.h"
#include "shared/condexpr.h"
#include "shared/expand.h"
#include "shared/names.h"

namespace kivo::gendep {
namespace {

bool condition_holds(std::string_view expression) { return evaluate_condition(expand_text(expression)) != 0; }

[[noreturn]] void unmatched() { gendep_fatal("else/endif without matching if"); }

}  // namespace

bool ConditionalStack::handle(std::string_view text) {
    if (text.empty() || text[0] != gendep_state().directive_char) return false;
    std::size_t end = 1;
    while (end < text.size() && !is_blank(text[end])) ++end;
    // A blank straight after the directive character leaves this word empty, and the line is not a
    // conditional.
    std::string_view word = text.substr(1, end - 1);
    std::string_view rest = skip_white(text.substr(end));

    if (names_equal(word, "if")) {
        if (levels_.size() >= CONDITIONAL_DEPTH_MAX)
            gendep_fatal("If nesting too deep.  Maximum %d levels", static_cast<int>(CONDITIONAL_DEPTH_MAX));
        bool enclosing = active();
        // In a skipped block the expression is neither expanded nor evaluated.
        bool holds = enclosing && condition_holds(rest);
        levels_.push_back({enclosing, holds, holds, false});
        return true;
    }
    if (names_equal(word, "elif") || names_equal(word, "elseif")) {
        if (levels_.empty() || levels_.back().had_else) unmatched();
        Level& level = levels_.back();
        // Once a branch was taken, later expressions are not evaluated: after a true `if', an
        // `elif 1' is inactive.
        if (level.enclosing_active && !level.taken) {
            level.active = condition_holds(rest);
            level.taken = level.active;
        } else {
            level.active = false;
        }
        return true;
    }
    if (names_equal(word, "else")) {
        if (levels_.empty() || levels_.back().had_else) unmatched();
        Level& level = levels_.back();
        level.had_else = true;
        level.active = level.enclosing_active && !level.taken;
        level.taken = true;
        return true;
    }
    if (names_equal(word, "endif")) {
        if (levels_.empty()) unmatched();
        levels_.pop_back();
        return true;
    }
    return false;
}

}  // namespace kivo::gendep
