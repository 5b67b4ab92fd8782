#include "make/reader/directives.h"

#include <cstdio>
#include <optional>
#include <string>

#include "make/core/make_state.h"
#include "make/core/messages.h"
#include "make/reader/loops.h"
#include "make/reader/reader_state.h"
#include "shared/condexpr.h"
#include "shared/expand.h"
#include "shared/location.h"
#include "shared/names.h"
#include "shared/words.h"

namespace kivo {

DirectiveState& directive_state() {
    static DirectiveState state;
    return state;
}

namespace {

enum class Conditional { if_, elif, else_, endif, error, abort };

std::optional<Conditional> conditional_keyword(std::string_view word) {
    if (names_equal(word, "if")) return Conditional::if_;
    if (names_equal(word, "elif") || names_equal(word, "elseif")) return Conditional::elif;
    if (names_equal(word, "else")) return Conditional::else_;
    if (names_equal(word, "endif")) return Conditional::endif;
    if (names_equal(word, "error")) return Conditional::error;
    if (names_equal(word, "abort")) return Conditional::abort;
    return std::nullopt;
}

std::string_view keyword_of(std::string_view line) {
    std::string_view rest = skip_white(line.substr(1));
    std::size_t end = 0;
    while (end < rest.size() && !is_white(rest[end])) ++end;
    return rest.substr(0, end);
}

[[noreturn]] void mismatch() { make_fatal("else/endif without matching if"); }

int skipped_or_ordinary() { return directive_state().active[directive_state().if_level] ? 0 : 1; }

// The table of actions by the part of the innermost level.
int conditional_action(Conditional keyword, const std::string& argument, bool run_time) {
    DirectiveState& s = directive_state();
    char directive_char = reader_state().directive_char;
    switch (keyword) {
        case Conditional::if_: {
            push_if_level();
            unsigned level = s.if_level;
            s.part[level] = PART_IF;
            s.if_line[level] = current_location().line;
            int v = evaluate_condition(argument);
            set_active(level, v);
            s.taken[level] = v;
            return 1;
        }
        case Conditional::elif: {
            unsigned level = s.if_level;
            if (s.part[level] != PART_IF) mismatch();
            set_active(level, 0);
            s.if_line[level] = current_location().line;
            if (s.taken[level] == 0) {
                int v = evaluate_condition(argument);
                set_active(level, v);
                s.taken[level] = v;
            }
            return 1;
        }
        case Conditional::else_: {
            unsigned level = s.if_level;
            if (s.part[level] != PART_IF) mismatch();
            set_active(level, 0);
            s.if_line[level] = current_location().line;
            if (s.taken[level] == 0) set_active(level, 1);
            s.part[level] = PART_ELSE;
            return 1;
        }
        case Conditional::endif:
            if (s.part[s.if_level] == PART_NONE) mismatch();
            s.part[s.if_level] = PART_NONE;
            --s.if_level;
            return 1;
        case Conditional::error:
            if (!s.active[s.if_level]) return 1;
            if (!run_time) make_fatal("%cerror:%s", directive_char, argument.c_str());
            std::fflush(stdout);
            std::fprintf(stderr, "%s: %cerror:%s.\n", MAKE_NAME, directive_char, argument.c_str());
            std::fflush(stderr);
            return -1;
        case Conditional::abort:
            if (s.active[s.if_level]) make_fatal("%cabort:%s", directive_char, argument.c_str());
            return 1;
    }
    return 1;
}

}  // namespace

void set_active(unsigned level, int value) {
    DirectiveState& s = directive_state();
    s.active[level] = s.active[level - 1] && value != 0;
}

void push_if_level() {
    DirectiveState& s = directive_state();
    if (s.if_level >= MAX_IF_LEVEL) make_fatal("If nesting too deep.  Max %d levels", static_cast<int>(MAX_IF_LEVEL));
    ++s.if_level;
    s.part[s.if_level] = PART_NONE;
    s.taken[s.if_level] = 0;
}

std::string_view directive_argument(std::string_view line) {
    char directive_char = reader_state().directive_char;
    if (line.empty() || directive_char == '\0' || line[0] != directive_char) return line;
    std::string_view keyword = keyword_of(line);
    return line.substr(static_cast<std::size_t>(keyword.data() - line.data()) + keyword.size());
}

int directive(std::string_view line, const ShellLine** position) {
    char directive_char = reader_state().directive_char;
    if (directive_char == '\0' || line.empty() || line[0] != directive_char) return skipped_or_ordinary();
    std::string_view keyword = keyword_of(line);
    std::optional<Conditional> conditional = conditional_keyword(keyword);
    std::optional<LoopKeyword> loop = position ? loop_keyword(keyword) : std::nullopt;
    if (!conditional && !loop) return skipped_or_ordinary();

    std::string_view written = directive_argument(line);
    // The runner has expanded the whole line already.
    std::string argument = position ? std::string(written) : expand_text(written);
    if (position && make_state().options.debug_trace) {
        std::string shown(line);
        std::printf("%s\n", shown.c_str());
        std::fflush(stdout);
    }
    if (conditional) return conditional_action(*conditional, argument, position != nullptr);
    loop_directive(*loop, argument, position);
    return 1;
}

RunTimeLevels run_time_levels() {
    const DirectiveState& s = directive_state();
    return {s.if_level, s.loop_level};
}

void close_run_time_levels(RunTimeLevels to) {
    DirectiveState& s = directive_state();
    while (s.loop_level > to.loop_level) s.loops[s.loop_level--] = Loop{};
    while (s.if_level > to.if_level) s.part[s.if_level--] = PART_NONE;
}

}  // namespace kivo
