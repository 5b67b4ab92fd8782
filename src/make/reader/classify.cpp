/*
 * Sorts one logical line by trying its possible meanings in a fixed order, and the first that fits
 * takes the line. Directives and skipped text go first, then includes, shell lines, macro
 * definitions and dependency lines. The list of current targets links one call to the next: a
 * dependency line normally fills it and a macro definition empties it. While it holds something,
 * an indented line that is no directive or include is a shell line.
 */
#include "make/reader/classify.h"

#include <string>

#include "make/core/messages.h"
#include "make/reader/deplines.h"
#include "make/reader/directives.h"
#include "make/reader/foreign.h"
#include "make/reader/reader.h"
#include "make/reader/reader_state.h"
#include "shared/expand.h"
#include "shared/macros.h"
#include "shared/settings.h"
#include "shared/words.h"

namespace kivo {

namespace {

// A `:` separates targets from prerequisites when what follows is `:`,
// `;`, white space or the end (so c:\x is a name); `=` makes a macro
// definition. Whichever comes first decides.
struct Separator {
    enum Kind { none, colon, equals } kind = none;
    std::size_t at = 0;
};

// In `c:\x : y` the colon at 1 is passed over because a backslash follows, and the one at 5 is
// returned. In `A:=b` the colon does not count either, so the result is `=` at 2 and define_macro
// finds the `:` before it.
Separator first_separator(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '=') return {Separator::equals, i};
        if (s[i] != ':') continue;
        if (i + 1 == s.size()) return {Separator::colon, i};
        char next = s[i + 1];
        if (next == ':' || next == ';' || is_white(next)) return {Separator::colon, i};
    }
    return {};
}

void define_macro(std::string_view text, std::size_t at) {
    std::string_view name = text.substr(0, at);
    std::string_view value = text.substr(at + 1);
    // For `X+=a`, `at` is 2, the operator is `+` and the name is cut to `X`. A line that starts
    // with `=` has no character before it, hence the test.
    char op = at > 0 ? text[at - 1] : '\0';
    if (op == '+') {
        macro_append(name.substr(0, at - 1), value, PREC_MAKEFILE);
    } else if (op == ':') {
        // `:=` expands the value now, while a plain `=` stores the text unexpanded.
        macro_define(name.substr(0, at - 1), expand_text(skip_white(value)), MF_NONE, PREC_MAKEFILE);
    } else {
        macro_define(name, std::string(skip_white(value)), MF_NONE, PREC_MAKEFILE);
    }
    reader_state().current_targets.clear();
}

}  // namespace

void classify_line(std::string_view text) {
    if (directive(text, nullptr) == DirectiveResult::handled) return;
    if (do_include(text)) return;
    bool indented = !text.empty() && is_white(text[0]);
    std::string_view rest = skip_white(text);
    if (rest.empty()) return;
    // This comes before the search for a separator, so an indented `set A=b` under a rule is run
    // and does not define a macro.
    if (indented && !reader_state().current_targets.empty()) {
        note_foreign_shell_line(rest);
        add_shell_line(rest);
        return;
    }
    Separator sep = first_separator(rest);
    if (sep.kind == Separator::equals) {
        define_macro(rest, sep.at);
        return;
    }
    if (sep.kind == Separator::colon) {
        std::string_view targets = rest.substr(0, sep.at);
        std::string_view after = rest.substr(sep.at + 1);
        RuleColons kind = RuleColons::single;
        if (!after.empty() && after[0] == ':') {
            kind = RuleColons::double_colon;
            after.remove_prefix(1);
        }
        // Without a `;` the position is npos and substr takes all the rest. The dependency line
        // must be handled before the text after `;`, since add_shell_line attaches to the targets
        // it sets.
        std::size_t semicolon = after.find(';');
        std::string_view prerequisites = after.substr(0, semicolon);
        note_foreign_targets(targets);
        do_dependency_line(targets, prerequisites, kind);
        if (semicolon != std::string_view::npos) {
            note_foreign_shell_line(after.substr(semicolon + 1));
            add_shell_line(after.substr(semicolon + 1));
        }
        return;
    }
    // Here the list of current targets is empty, so add_shell_line ends in its fatal error.
    if (indented) {
        note_foreign_shell_line(rest);
        add_shell_line(rest);
        return;
    }
    if (note_foreign_line(rest)) return;
    if (shared_settings().debug_flags & DBG_TRACE) {
        std::string shown(rest);
        make_warning("unrecognized line `%s'", shown.c_str());
    }
}

}  // namespace kivo
