/*
 * Turns a dependency line into targets, prerequisites and attributes, and hangs the shell lines
 * that follow on those targets. do_dependency_line expands and splits the target text, offers it
 * to the special targets first, and leaves the defined targets in the reader's list.
 * add_shell_line reads that list on later calls, so a dependency line has to come before it. The
 * open targets of one line share a single chain of shell lines, headed by the first target.
 */
#include "make/reader/deplines.h"

#include <optional>
#include <string>

#include "make/core/flavour.h"
#include "make/core/make_state.h"
#include "make/core/messages.h"
#include "make/core/targets.h"
#include "make/reader/attributes.h"
#include "make/reader/library_group.h"
#include "make/reader/reader_state.h"
#include "make/reader/special_targets.h"
#include "make/reader/text_words.h"
#include "shared/expand.h"
#include "shared/location.h"
#include "shared/macros.h"
#include "shared/settings.h"
#include "shared/words.h"

namespace kivo {

namespace {

// The latest setting wins: a bit turned on leaves attr_off, and a bit turned off leaves attr_on.
// With attr_on 1 and attr_off 2, a call with on 2 and off 1 gives attr_on 2 and attr_off 1.
void apply_attributes(Target* t, std::uint16_t on, std::uint16_t off) {
    t->attr_on = static_cast<std::uint16_t>((t->attr_on & ~off) | on);
    t->attr_off = static_cast<std::uint16_t>((t->attr_off & ~on) | off);
}

// Creates a missing macro without a value, so TargetMacros has an entry to set and can put back
// the state "no value".
Macro* dynamic_macro(const char* name) {
    if (Macro* m = macro_find(name)) return m;
    return macro_define(name, std::nullopt, MF_DYNAMIC | MF_HIDDEN, PREC_INTERNAL);
}

// Gives `@` (and `%` for a library member) the values for one target
// while its prerequisites text is expanded, and puts them back after.
class TargetMacros {
public:
    // Both old values are saved before either changes. For the member `lib(a)`, `open` is 3 and
    // `close` is 5, which gives `@` = `lib` and `%` = `a`; without a `)` the member runs to the
    // end of the name. For other targets `%` keeps its value.
    explicit TargetMacros(const Target& t) : at_(dynamic_macro("@")), percent_(dynamic_macro("%")) {
        saved_at_ = at_->value;
        saved_percent_ = percent_->value;
        std::string_view name = t.file_name();
        std::size_t open = name.find('(');
        if ((t.state & TS_MEMBER) && open != std::string::npos) {
            std::size_t close = name.find(')', open + 1);
            at_->value = name.substr(0, open);
            percent_->value = name.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
        } else {
            at_->value = name;
        }
    }
    ~TargetMacros() {
        at_->value = std::move(saved_at_);
        percent_->value = std::move(saved_percent_);
    }
    // A copy would write the saved values back a second time when it is destroyed.
    TargetMacros(const TargetMacros&) = delete;
    TargetMacros& operator=(const TargetMacros&) = delete;

private:
    Macro* at_;
    Macro* percent_;
    std::optional<std::string> saved_at_;
    std::optional<std::string> saved_percent_;
};

// Each word of an expanded list, through the library grouping when
// `grouped`.
template <class F>
void for_each_name(std::string_view expanded, bool grouped, F&& use) {
    // One buffer serves all grouped words, so the view given to `use` holds only until the next
    // word.
    std::string name;
    for_each_word(expanded, [&](std::string_view word) {
        if (!grouped) {
            use(word);
        } else if (group_library_word(word, name)) {
            use(std::string_view(name));
        }
    });
}

// A text without the macro character is its own expansion: it is used as
// it stands, without a copy and without setting `@` for it.
bool needs_expansion(std::string_view text) {
    // A macro character of '\0' means that there is none, and no text is then expanded.
    const char mc = shared_settings().macro_char;
    return mc != '\0' && text.find(mc) != std::string_view::npos;
}

void add_prerequisites(Target* t, std::string_view text) {
    std::string expansion;
    std::string_view expanded = text;
    if (needs_expansion(text)) {
        // The macros are restored at the end of this block, before the links are made. `expansion`
        // is declared outside it because `expanded` goes on pointing into it.
        TargetMacros macros(*t);
        expansion = expand_text(text);
        expanded = expansion;
    }
    bool grouped = expanded.find('(') != std::string_view::npos;
    // `.WAIT` is no target: it marks the link that follows it.
    bool wait = false;
    // For `a .WAIT b c` only the link of `b` is marked, as the flag is cleared after each name. A
    // `.WAIT` with no name after it has no effect.
    for_each_name(expanded, grouped, [t, &wait](std::string_view name) {
        if (name == ".WAIT") {
            wait = true;
            return;
        }
        PrereqLink* link = add_prereq(t, name);
        // A returned link that is not the last in the list is left unmarked.
        if (wait && link == t->last_prereq) link->wait_before = true;
        wait = false;
    });
}

// Names beginning with `.` and a letter or digit (rules, special targets)
// never become the default target; ./x and ../x do.
bool may_be_default(const Target& t) {
    std::string_view n = t.name;
    if (n.size() < 2 || n[0] != '.') return true;
    unsigned char c = static_cast<unsigned char>(n[1]);
    return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
}

}  // namespace

void do_dependency_line(std::string_view targets_text, std::string_view prerequisites, RuleColons kind) {
    std::string expansion;
    std::string_view targets = targets_text;
    if (needs_expansion(targets_text)) {
        expansion = expand_text(targets_text);
        targets = expansion;
    }
    bool grouped = targets.find('(') != std::string_view::npos;
    std::string_view first = first_word(skip_white(targets));
    if (first.empty()) make_fatal("no targets on dependency line");
    // The prerequisites are passed on unexpanded, and a line taken here returns before the list of
    // current targets is cleared.
    if (do_special_target(first, prerequisites)) return;

    TargetTable& table = target_table();
    ReaderState& reader = reader_state();
    std::vector<Target*>& current = reader.current_targets;
    current.clear();
    std::uint16_t on = 0, off = 0;
    bool add_goals = make_state().options.ms_compat && !OS2_BUILD && !table.reading_init_file;
    std::string name;
    for_each_word(targets, [&](std::string_view word) {
        // Attribute words are gathered and applied after the loop, so they hold for all targets of
        // the line, wherever they stand among them.
        if (word[0] == '.' && fold_attribute_word(word, on, off)) return;
        std::string_view target_name = word;
        if (grouped) {
            if (!group_library_word(word, name)) return;
            target_name = name;
        }
        Target* t = define_target(target_name, kind);
        if (!t) return;  // a mix of : and :: (already reported)
        current.push_back(t);
        if (add_goals) add_goal(t->name);
    });

    prerequisites = skip_white(prerequisites);
    if (!current.empty()) {
        // The prerequisites are expanded anew for each target, because text that uses `@` gives a
        // different list for each.
        for (Target* t : current) {
            add_prerequisites(t, prerequisites);
            apply_attributes(t, on, off);
        }
        // Only the first target of a line is considered. If its name does not qualify, the default
        // stays open for a later line, even when other targets on this line would do.
        if (!table.default_target && !table.reading_init_file && may_be_default(*current[0]))
            table.default_target = current[0];
        return;
    }
    // No target was defined. Attributes found on the left go to the names on the right or, when
    // nothing is written there, into the global set; without attributes the line has no further
    // effect.
    if (on == 0 && off == 0) return;
    if (!prerequisites.empty()) {
        std::string expanded = expand_text(prerequisites);
        for_each_name(expanded, true, [on, off](std::string_view n) { apply_attributes(ensure_target(n), on, off); });
        return;
    }
    // There is one mask here and no separate off mask, so a bit turned off is just removed: 1 with
    // on 2 and off 1 becomes 2.
    table.global_attributes = static_cast<std::uint16_t>((table.global_attributes | on) & ~off);
}

void add_shell_line(std::string_view text) {
    text = skip_white(text);
    if (text.empty()) return;
    ReaderState& reader = reader_state();
    if (reader.current_targets.empty()) make_fatal("Shell line without target");
    Target* first = reader.current_targets[0];
    // The first target owns the chain, so when it is no longer open the line is dropped for the
    // whole group.
    if (!(first->state & TS_OPEN)) {
        make_warning("Too many shell lines for `%s'", first->name.c_str());
        return;
    }
    const SourceLocation& here = current_location();
    ShellLine* line = new_shell_line(here.where, here.line, std::string(text));
    if (!first->commands) {
        first->commands = line;
    } else {
        // list_head and list_tail remember the chain extended last. Further lines of the same rule
        // start at its tail, and another chain is walked from its head. The loop below still finds
        // the true end if the tail has been extended meanwhile.
        ShellLine* last = reader.list_head == first->commands ? reader.list_tail : first->commands;
        while (last->next) last = last->next;
        last->next = line;
    }
    reader.list_head = first->commands;
    reader.list_tail = line;
    // The other open targets point at the same first line and do not get copies, so a change to a
    // shared line shows in all of them.
    for (std::size_t i = 1; i < reader.current_targets.size(); ++i) {
        Target* t = reader.current_targets[i];
        if (t->state & TS_OPEN)
            t->commands = first->commands;
        else
            make_warning("Too many shell lines for `%s'", t->name.c_str());
    }
}

}  // namespace kivo
