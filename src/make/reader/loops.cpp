/*
 * Runs loops by switching conditional levels on and off and by moving the caller's line position.
 * A head pushes one conditional level and one loop entry together, even when its body will not
 * run, so that the matching end has both to pop. At end, a while tests its condition again and a
 * foreach takes its next word; if the level comes out active, the position goes back to the head
 * and the entries stay for the next pass. The state is shared with the if directives, so the
 * levels must nest properly.
 */
#include "make/reader/loops.h"

#include <string>

#include "make/core/make_state.h"
#include "make/core/messages.h"
#include "make/core/targets.h"
#include "make/reader/directives.h"
#include "shared/condexpr.h"
#include "shared/expand.h"
#include "shared/location.h"
#include "shared/macros.h"
#include "shared/names.h"
#include "shared/words.h"

namespace kivo {

std::optional<LoopKeyword> loop_keyword(std::string_view word) {
    if (names_equal(word, "while")) return LoopKeyword::while_;
    if (names_equal(word, "foreach")) return LoopKeyword::foreach;
    if (names_equal(word, "end")) return LoopKeyword::end;
    if (names_equal(word, "break")) return LoopKeyword::break_;
    if (names_equal(word, "continue")) return LoopKeyword::continue_;
    return std::nullopt;
}

namespace {

// Copies the words, since the loop keeps them from pass to pass while `text` is just a view of the
// head line's argument.
std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_white(text[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && !is_white(text[i])) ++i;
        // White space at the end of the text leaves `i` equal to `start`, which must not add an
        // empty word.
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

Loop& push_loop(const ShellLine* head, LoopKind kind) {
    push_if_level();
    DirectiveState& s = directive_state();
    // Entries are numbered from 1, as level 0 means no loop is open; the test comes before the
    // increment so that no entry past MAX_LOOP_LEVEL is touched.
    if (s.loop_level >= MAX_LOOP_LEVEL)
        make_fatal("While nesting too deep.  Max %d levels", static_cast<int>(MAX_LOOP_LEVEL));
    Loop& loop = s.loops[++s.loop_level];
    loop = Loop{};
    loop.kind = kind;
    loop.head = head;
    // Taken after push_if_level(), so this is the loop's own level, which break and continue start
    // from.
    loop.level = s.if_level;
    loop.repeat = true;
    s.if_line[s.if_level] = current_location().line;
    return loop;
}

// The loop's own level must be the innermost one here; end_loop() makes sure of that before it
// calls this.
void pop_loop() {
    DirectiveState& s = directive_state();
    s.loops[s.loop_level--] = Loop{};
    --s.if_level;
}

// The head line's condition once more, expanded and cut as the runner
// and the processor did the first time, reported at the head's line.
int head_condition(const ShellLine& head) {
    SourceLocation saved = current_location();
    current_location() = {head.file, head.line};
    // Expanded anew on each pass, so that the condition sees macro values the body or a foreach
    // has changed since.
    std::string expanded = expand_command(head.text);
    std::string_view text = expanded;
    std::size_t p = 0;
    // A head such as `-@while ...` is cut to `while ...` before directive_argument() gets it.
    while (p < text.size() && (text[p] == '-' || text[p] == '@' || text[p] == '=' || text[p] == '^' || text[p] == '*' ||
                               text[p] == '~' || is_white(text[p])))
        ++p;
    int value = evaluate_condition(directive_argument(text.substr(p)));
    current_location() = saved;
    return value;
}

// The foreach variable takes the next word, or loses its value when the
// words are used up; the body runs while it has one.
void next_value(Loop& loop) {
    DirectiveState& s = directive_state();
    if (loop.next_word < loop.words.size())
        loop.var->value = loop.words[loop.next_word++];
    else
        loop.var->value.reset();
    set_active(s.if_level, loop.var->value.has_value());
}

// The first word is the variable and the others are its values. `x a b` gives x the value a, then
// b; the next call finds next_word at 3, the size of the list, and ends the loop. With `x` alone
// the body is inactive from the start.
void start_foreach(std::string_view argument, const ShellLine* head) {
    Loop& loop = push_loop(head, LOOP_FOREACH);
    loop.words = split_words(argument);
    if (loop.words.empty()) {
        std::string shown(argument);
        make_fatal("Bad foreach `%s'", shown.c_str());
    }
    const std::string& name = loop.words.front();
    loop.var = macro_lookup(name, true);
    if (!loop.var) loop.var = macro_define(name, std::nullopt, MF_NONE, PREC_ENVIRONMENT);
    loop.next_word = 1;
    next_value(loop);
}

void end_loop(const ShellLine** position) {
    DirectiveState& s = directive_state();
    Loop& loop = s.loops[s.loop_level];
    // An innermost level with a part belongs to an if opened inside the body, and popping it as
    // the loop's level would mix up the two.
    if (s.part[s.if_level] != PART_NONE) make_fatal("else/endif without matching if");
    // After break, or for a while under -n, the condition is not evaluated again and the loop is
    // popped at once.
    if (loop.repeat) {
        if (loop.kind == LOOP_WHILE)
            set_active(s.if_level, head_condition(*loop.head));
        else
            next_value(loop);
        if (s.active[s.if_level]) {
            *position = loop.head;
            return;
        }
    }
    // Left by break, a foreach variable keeps the word it had.
    pop_loop();
}

// The rest of the body is skipped; end then decides.
void skip_rest_of_body() {
    DirectiveState& s = directive_state();
    // Levels of ifs inside the body are switched off too. With the loop at level 2 and a break in
    // an if at level 3, both go inactive, so the lines after that if are skipped as well.
    for (unsigned level = s.loops[s.loop_level].level; level <= s.if_level; ++level) s.active[level] = false;
}

}  // namespace

void loop_directive(LoopKeyword keyword, std::string_view argument, const ShellLine** position) {
    DirectiveState& s = directive_state();
    switch (keyword) {
        case LoopKeyword::while_: {
            Loop& loop = push_loop(*position, LOOP_WHILE);
            set_active(s.if_level, evaluate_condition(argument));
            // Under -n the body is shown at most once: nothing it runs could
            // change the condition.
            loop.repeat = !make_state().options.no_execute;
            return;
        }
        case LoopKeyword::foreach: start_foreach(argument, *position); return;
        case LoopKeyword::end:
            if (s.loop_level == 0) make_fatal("end without matching while/foreach");
            end_loop(position);
            return;
        case LoopKeyword::break_:
        case LoopKeyword::continue_:
            if (s.loop_level == 0) make_fatal("break/continue outside of while");
            // A break or continue in a branch not taken does nothing, but it must still stand
            // inside a loop.
            if (!s.active[s.if_level]) return;
            skip_rest_of_body();
            // After continue `repeat` keeps its value, so end goes on to the next test or word.
            if (keyword == LoopKeyword::break_) s.loops[s.loop_level].repeat = false;
            return;
    }
}

}  // namespace kivo
