/*
 * Handles conditionals, messages and loops by way of a stack of levels that tells whether the
 * present text counts. directive cuts out the keyword, prepares the argument and passes both to
 * conditional_action or, at run time, to the loop code. Level 0 is the base and starts active; a
 * level above it can be active only if the one below is. Reading and running share this stack, so
 * a command list that is cut short must have its levels closed before other lines are handled.
 */
#include "make/reader/directives.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <string>

#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "make/core/messages.h"
#include "make/reader/loops.h"
#include "make/reader/reader_state.h"
#include "platform/console.h"
#include "shared/condexpr.h"
#include "shared/expand.h"
#include "shared/location.h"
#include "shared/macros.h"
#include "shared/names.h"
#include "shared/words.h"

namespace kivo {

// The pointer is followed without a test, so the current run must have its directive state in
// place before any call here.
DirectiveState& directive_state() { return *make_run().directives; }

namespace {

// ifdef, ifndef, undef and message come from the neighbouring DOS makes.
enum class Conditional { if_, ifdef, ifndef, elif, else_, endif, error, abort, undef, message };

// An empty result is no error yet: the word may still be a loop keyword, or one that is left to
// the caller.
std::optional<Conditional> conditional_keyword(std::string_view word) {
    if (names_equal(word, "if")) return Conditional::if_;
    if (names_equal(word, "ifdef")) return Conditional::ifdef;
    if (names_equal(word, "ifndef")) return Conditional::ifndef;
    if (names_equal(word, "undef")) return Conditional::undef;
    if (names_equal(word, "message")) return Conditional::message;
    if (names_equal(word, "elif") || names_equal(word, "elseif")) return Conditional::elif;
    if (names_equal(word, "else")) return Conditional::else_;
    if (names_equal(word, "endif")) return Conditional::endif;
    if (names_equal(word, "error")) return Conditional::error;
    if (names_equal(word, "abort")) return Conditional::abort;
    return std::nullopt;
}

// The line must not be empty. White space may stand before the keyword, so with `!` as the
// directive character `!  if x` gives `if`. The result has to stay a view into the line, since
// directive_argument computes an offset from it.
std::string_view keyword_of(std::string_view line) {
    std::string_view rest = skip_white(line.substr(1));
    std::size_t end = 0;
    while (end < rest.size() && !is_white(rest[end])) ++end;
    return rest.substr(0, end);
}

[[noreturn]] void mismatch() { make_fatal("else/endif without matching if"); }

// Outside a directive: an ordinary line, or one that a skipped part drops.
DirectiveResult skipped_or_ordinary() {
    return directive_state().active[directive_state().if_level] ? DirectiveResult::ordinary : DirectiveResult::handled;
}

// The macro name of ifdef, ifndef and undef: the first word of the argument.
std::string_view name_argument(const std::string& argument, std::string_view keyword) {
    // The view points into `argument`, which must outlive it. Words after the first are ignored:
    // `ifdef A B` tests `A`.
    std::string_view name = first_word(skip_white(argument));
    if (name.empty()) make_fatal("Bad %.*s `%s'", static_cast<int>(keyword.size()), keyword.data(), argument.c_str());
    return name;
}

// The level is pushed first, so that `level` is the new one. `taken` keeps the value even under an
// inactive parent; a later else then stays inactive either way, because set_active also asks the
// parent.
void open_level(int value) {
    DirectiveState& s = directive_state();
    push_if_level();
    unsigned level = s.if_level;
    s.part[level] = PART_IF;
    s.if_line[level] = current_location().line;
    set_active(level, value);
    s.taken[level] = value;
}

// Whether a word is a keyword of some directive, in any case: include
// (read by the reader), the loops (an ordinary line at read time) and a
// keyword in capitals after .NOIG are then no directive, as the dialect
// says, but they are not unknown either.
bool known_keyword(std::string_view keyword) {
    // The comparison is always in lower case and does not use names_equal, so a keyword that
    // conditional_keyword refused for its case draws no warning. Any word that begins with
    // `include` passes too.
    std::string lower(keyword);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static constexpr std::string_view known[] = {"if",    "elif",  "elseif",   "else",   "endif",   "error",
                                                 "abort", "ifdef", "ifndef",   "undef",  "message", "while",
                                                 "end",   "break", "continue", "foreach"};
    for (std::string_view word : known)
        if (lower == word) return true;
    return lower.starts_with("include");
}

// A word after the directive character that names no directive.
void warn_unknown(std::string_view keyword) {
    if (keyword.empty() || known_keyword(keyword)) return;
    std::string shown(keyword);
    make_warning("unknown directive `%s'", shown.c_str());
}

// The table of actions by the part of the innermost level.
DirectiveResult conditional_action(Conditional keyword, const std::string& argument, bool run_time) {
    DirectiveState& s = directive_state();
    char directive_char = reader_state().directive_char;
    switch (keyword) {
        // A level is opened even inside a skipped part; otherwise the endif of the inner if would
        // close the outer one.
        case Conditional::if_: open_level(evaluate_condition(argument)); return DirectiveResult::handled;
        case Conditional::ifdef:
            open_level(macro_is_defined(name_argument(argument, "ifdef")) ? 1 : 0);
            return DirectiveResult::handled;
        case Conditional::ifndef:
            open_level(macro_is_defined(name_argument(argument, "ifndef")) ? 0 : 1);
            return DirectiveResult::handled;
        // undef and message act only in active text but count as handled in both cases, so the
        // caller drops the line.
        case Conditional::undef:
            if (s.active[s.if_level]) macro_undefine(name_argument(argument, "undef"), PREC_MAKEFILE);
            return DirectiveResult::handled;
        case Conditional::message:
            if (s.active[s.if_level]) {
                std::string_view text = skip_white(argument);
                console().write_output(text);
                console().write_output("\n");
                console().flush_output();
            }
            return DirectiveResult::handled;
        case Conditional::elif: {
            unsigned level = s.if_level;
            // Only an if or elif part may be followed by elif or else. After an else, at the base
            // level or directly in a loop body this stops make.
            if (s.part[level] != PART_IF) mismatch();
            set_active(level, 0);
            s.if_line[level] = current_location().line;
            // The condition is evaluated only while no branch has been chosen. With the values 0,
            // 1, 1 for an if and two elifs, the first elif sets `taken` to 1, the second is not
            // evaluated, and an else stays inactive.
            if (s.taken[level] == 0) {
                int v = evaluate_condition(argument);
                set_active(level, v);
                s.taken[level] = v;
            }
            return DirectiveResult::handled;
        }
        case Conditional::else_: {
            unsigned level = s.if_level;
            if (s.part[level] != PART_IF) mismatch();
            set_active(level, 0);
            s.if_line[level] = current_location().line;
            // `taken` can stay as it is, since PART_ELSE rules out another elif or else at this
            // level.
            if (s.taken[level] == 0) set_active(level, 1);
            s.part[level] = PART_ELSE;
            return DirectiveResult::handled;
        }
        case Conditional::endif:
            // The base level and loop bodies have PART_NONE, so an endif can neither take if_level
            // below 0 nor close the level of a loop.
            if (s.part[s.if_level] == PART_NONE) mismatch();
            s.part[s.if_level] = PART_NONE;
            --s.if_level;
            return DirectiveResult::handled;
        case Conditional::error:
            if (!s.active[s.if_level]) return DirectiveResult::handled;
            // The argument keeps its leading white space, which is why the format has none after
            // the colon. At read time this stops make; at run time the caller gets `failed` and
            // decides how to go on.
            if (!run_time) make_fatal("%cerror:%s", directive_char, argument.c_str());
            // Pending normal output goes out first, so that it comes before the error text.
            console().flush_output();
            print_error("%s: %cerror:%s.\n", MAKE_NAME, directive_char, argument.c_str());
            console().flush_error();
            return DirectiveResult::failed;
        case Conditional::abort:
            if (s.active[s.if_level]) make_fatal("%cabort:%s", directive_char, argument.c_str());
            return DirectiveResult::handled;
    }
    return DirectiveResult::handled;
}

}  // namespace

void set_active(unsigned level, int value) {
    DirectiveState& s = directive_state();
    // `level` must be at least 1, as the entry below it is read. A change here does not reach
    // levels above that are already open.
    s.active[level] = s.active[level - 1] && value != 0;
}

void push_if_level() {
    DirectiveState& s = directive_state();
    // The arrays have MAX_IF_LEVEL + 1 entries, so level 20 is the last valid index and the test
    // must come before the increment.
    if (s.if_level >= MAX_IF_LEVEL) make_fatal("If nesting too deep.  Max %d levels", static_cast<int>(MAX_IF_LEVEL));
    ++s.if_level;
    // The entry may still hold values of a level closed earlier. `active` is not reset here, so
    // the caller must follow with set_active.
    s.part[s.if_level] = PART_NONE;
    s.taken[s.if_level] = 0;
}

std::string_view directive_argument(std::string_view line) {
    char directive_char = reader_state().directive_char;
    if (line.empty() || directive_char == '\0' || line[0] != directive_char) return line;
    std::string_view keyword = keyword_of(line);
    // For `!if  A` the keyword starts at 1 and has 2 characters, so the result starts at 3 and
    // keeps both spaces.
    return line.substr(static_cast<std::size_t>(keyword.data() - line.data()) + keyword.size());
}

DirectiveResult directive(std::string_view line, const ShellLine** position) {
    char directive_char = reader_state().directive_char;
    if (directive_char == '\0' || line.empty() || line[0] != directive_char) return skipped_or_ordinary();
    std::string_view keyword = keyword_of(line);
    std::optional<Conditional> conditional = conditional_keyword(keyword);
    // Loop keywords count only when a position is given. At read time they fall through to the
    // test below and stay ordinary lines, to be acted on when the commands run.
    std::optional<LoopKeyword> loop = position ? loop_keyword(keyword) : std::nullopt;
    if (!conditional && !loop) {
        // The warning comes before the test for skipped text, so an unknown word is reported in a
        // skipped part as well.
        warn_unknown(keyword);
        return skipped_or_ordinary();
    }

    std::string_view written = directive_argument(line);
    // The runner has expanded the whole line already.
    std::string argument = position ? std::string(written) : expand_text(written);
    if (position && make_state().options.debug_trace) {
        std::string shown(line);
        print_output("%s\n", shown.c_str());
        console().flush_output();
    }
    if (conditional) return conditional_action(*conditional, argument, position != nullptr);
    loop_directive(*loop, argument, position);
    return DirectiveResult::handled;
}

// Take this before a command list starts and give it to close_run_time_levels if the list ends
// early.
RunTimeLevels run_time_levels() {
    const DirectiveState& s = directive_state();
    return {s.if_level, s.loop_level};
}

// Levels at or below the given ones are left alone, so conditionals open in the makefile survive.
// Resetting a loop also releases its words; `taken` needs no reset because push_if_level clears
// it.
void close_run_time_levels(RunTimeLevels to) {
    DirectiveState& s = directive_state();
    while (s.loop_level > to.loop_level) s.loops[s.loop_level--] = Loop{};
    while (s.if_level > to.if_level) s.part[s.if_level--] = PART_NONE;
}

}  // namespace kivo
