/*
 * Recognises the words of lines that run other command lists, and swaps macro values around such a
 * run. Each binding object saves the old values and sets new ones in its constructor, and its
 * destructor writes the old ones back, so nested runs must end in the reverse order of their
 * start. The bindings keep bare Macro pointers or go through the shared dynamic macros, and own
 * neither.
 */
#include "make/exec/call_bindings.h"

#include "make/core/builtin_state.h"
#include "make/exec/runner.h"
#include "shared/names.h"
#include "shared/words.h"

namespace kivo {

namespace {

std::optional<std::string> value_of(Macro* m) { return m ? m->value : std::nullopt; }

}  // namespace

bool is_percent_command(std::string_view word, std::string_view name) {
    return word.size() == name.size() + 1 && word[0] == '%' && names_equal(word.substr(1), name);
}

bool looks_like_rule(std::string_view word) {
    return word.size() > 1 && word[0] == '.' && word.find('.', 1) != std::string_view::npos &&
           word.find_first_of("\\:/") == std::string_view::npos;
}

bool has_separating_ampersand(std::string_view line) {
    size_t amp = line.find('&');
    return amp != std::string_view::npos && amp > 0 && amp + 1 < line.size() && is_white(line[amp - 1]) &&
           is_white(line[amp + 1]);
}

DoBindings::DoBindings(std::string_view items_text) {
    unsigned count = 0;
    for (const std::string& item : comma_fields(items_text)) {
        // Items without `=` or past the limit set nothing, though the former still count towards
        // it.
        if (count++ >= MAX_DO_ITEMS) break;
        std::string_view text = skip_white(item);
        size_t equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view macro_name = macro_name_part(text.substr(0, equals));
        std::string value(skip_white(text.substr(equals + 1)));
        if (Macro* m = macro_lookup(macro_name, true)) {
            saved_.push_back({m, m->value});
            m->value = value;
        } else {
            saved_.push_back({macro_define(macro_name, value, MF_NONE, PREC_MAKEFILE), std::nullopt});
        }
    }
}

DoBindings::~DoBindings() {
    // Order matters when a name is repeated: for `A=1, A=2` with A new, the second entry saved "1"
    // and the first no value, so undoing backwards leaves A without one.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) it->macro->value = it->value;
}

RuleCallBindings::RuleCallBindings(const Target& rule, std::string_view rest) {
    DynamicMacros& d = builtin_state().dynamic;
    implicit_ = value_of(d.implicit);
    target_ = value_of(d.target);
    std::string_view rule_name = rule.name;
    // The rule's name needs a second dot, as looks_like_rule ensures, or substr would throw.
    // `.c.obj` splits into `.c` for `$<` and `.obj` for `$@`.
    size_t second_dot = rule_name.find('.', 1);
    std::string_view from = rule_name.substr(0, second_dot), to = rule_name.substr(second_dot);
    std::string_view next = first_word(rest);
    std::string_view after = first_word(skip_white(rest.substr(next.size())));
    if (d.implicit) {
        if (!next.empty())
            d.implicit->value = std::string(next);
        else if (implicit_)
            d.implicit->value = replace_suffix(*implicit_, from);
    }
    if (d.target) {
        if (!after.empty())
            d.target->value = std::string(after);
        else if (target_)
            d.target->value = replace_suffix(*target_, to);
    }
}

RuleCallBindings::~RuleCallBindings() {
    DynamicMacros& d = builtin_state().dynamic;
    if (d.implicit) d.implicit->value = implicit_;
    if (d.target) d.target->value = target_;
}

}  // namespace kivo
