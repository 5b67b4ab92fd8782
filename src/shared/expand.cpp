/*
 * Replaces macro references in text by their values and applies the modifiers attached to them.
 * Plain text is copied up to the next reference character; expand_reference() then resolves the
 * name, and expand_value() fetches the value, which goes through the same path again. Nesting
 * depth, pending modifier lists and the count of dynamic uses live in the run's shared state, kept
 * balanced by guards and pops. Commands take two passes when search paths are in use, so that
 * literal words can be replaced by the paths of target files.
 */
#include "shared/expand.h"

#include <algorithm>

#include "shared/location.h"
#include "shared/macros.h"
#include "shared/modifiers.h"
#include "shared/report.h"
#include "shared/settings.h"
#include "shared/shared_run.h"
#include "shared/words.h"

namespace kivo {

ExpansionState& expansion_state() { return shared_run().expansion; }

// Default host: a program without targets.

void ExpansionHost::prerequisite_names(const Target&, bool, std::string&) {}

const char* ExpansionHost::makefile_name() { return current_location().where; }

bool ExpansionHost::search_paths_used() { return false; }

std::optional<std::string> ExpansionHost::target_file_name(std::string_view) { return std::nullopt; }

bool ExpansionHost::member_modifiers() { return false; }

namespace {
// An undefined macro and one without a value both give an empty view. The view points into the
// macro, so it holds only while that value is unchanged.
std::string_view macro_value(std::string_view name) {
    const Macro* m = macro_find(name);
    return (m && m->value) ? std::string_view(*m->value) : std::string_view();
}
}  // namespace

std::string_view ExpansionHost::target_value() { return macro_value("@"); }

std::string_view ExpansionHost::cwd_value() { return macro_value("CWD"); }

namespace {

// The default host; make installs its own into the run.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
ExpansionHost default_host;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

int length_of(std::string_view text) { return static_cast<int>(text.size()); }

// Counts one top-level expansion; the first one starts with an empty
// modifier stack (a fatal report may have left entries behind).
class TopLevel {
public:
    TopLevel() : state_(expansion_state()) {
        // A count rather than a flag, so an expansion begun while another is running leaves the
        // outer one's stack and depth alone.
        if (state_.top_level++ == 0) {
            state_.modifier_stack.clear();
            state_.depth = 0;
        }
    }
    ~TopLevel() { --state_.top_level; }
    TopLevel(const TopLevel&) = delete;
    TopLevel& operator=(const TopLevel&) = delete;

private:
    ExpansionState& state_;
};

// Holds MF_EXPANDING while a macro's value is being expanded.
class ExpandingFlag {
public:
    explicit ExpandingFlag(Macro& m) : macro_(m) { macro_.flags |= MF_EXPANDING; }
    ~ExpandingFlag() { macro_.flags = static_cast<std::uint16_t>(macro_.flags & ~MF_EXPANDING); }
    ExpandingFlag(const ExpandingFlag&) = delete;
    ExpandingFlag& operator=(const ExpandingFlag&) = delete;

private:
    Macro& macro_;
};

// Counts the references being resolved at the moment, both those inside a name and those reached
// through a value, and so bounds the recursion on the call stack.
class DepthGuard {
public:
    explicit DepthGuard(std::string_view text) : state_(expansion_state()) {
        if (++state_.depth > MAX_REFERENCE_DEPTH) {
            // An object whose constructor does not finish gets no destructor call, so the count is
            // taken back before the report.
            --state_.depth;
            report_fatal("More than %u nested macro references in `%.*s'", MAX_REFERENCE_DEPTH, length_of(text),
                         text.data());
        }
    }
    ~DepthGuard() { --state_.depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    ExpansionState& state_;
};

// Declared ahead because text, values and references expand one another in a circle.
std::size_t expand_reference(std::string& out, std::string_view text, std::size_t pos, ExpandMode mode);

// Appends a piece of an expansion, stopping before the result passes the
// limit: growth is caught before the memory is taken, not after.
void append_bounded(std::string& out, std::string_view piece) {
    // Compares with the room left instead of adding the sizes, which could wrap; the min() keeps
    // that room from going below zero. With a limit of 100 and 90 characters present, a piece of
    // 10 fits and one of 11 is fatal.
    if (piece.size() >
        shared_settings().max_expansion_size - std::min(out.size(), shared_settings().max_expansion_size))
        report_fatal("Out of memory");
    out.append(piece);
}

void expand_text_into(std::string& out, std::string_view text, ExpandMode mode) {
    const char mc = shared_settings().macro_char;
    // Without a reference character nothing can be a reference, so the text is copied whole.
    if (mc == '\0') {
        append_bounded(out, text);
        return;
    }
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t at = text.find(mc, pos);
        if (at == std::string_view::npos) {
            append_bounded(out, text.substr(pos));
            return;
        }
        append_bounded(out, text.substr(pos, at - pos));
        // The returned position lies past the reference character, so the loop moves forward each
        // time.
        pos = expand_reference(out, text, at, mode);
    }
}

void expand_value(std::string& out, Macro& m, ExpandMode mode) {
    // The macro is already being expanded further up, so this use adds nothing: a value of `$(A)x`
    // for A itself warns once and gives `x`.
    if (m.flags & MF_EXPANDING) {
        std::string_view value = m.value ? std::string_view(*m.value) : std::string_view();
        report_warning("Recursive macro `%s=%.*s'", m.name.c_str(), length_of(value), value.data());
        return;
    }
    const bool designates_target = (m.flags & (MF_NEWER | MF_ALL)) != 0;
    // Macros flagged as designating a target get their text from that target, so they may lack a
    // value as long as the target is set.
    if (!m.value && !(designates_target && m.target)) {
        if (shared_settings().debug_flags & DBG_MACRO_WARN) report_warning("Macro `%s' has no value", m.name.c_str());
        return;
    }
    ExpandingFlag expanding(m);
    ExpansionHost& host = expansion_host();
    if (m.flags & MF_ROOT) {
        const std::size_t start = out.size();
        out.append(host.target_value());
        apply_modifier_list(out, start, "R");
    } else if (designates_target) {
        if (m.target) host.prerequisite_names(*m.target, (m.flags & MF_NEWER) != 0, out);
    } else if ((m.flags & MF_MAKEFILE) && host.makefile_name()) {
        out.append(host.makefile_name());
    } else {
        // The value is present here: the test above let only target macros through without one,
        // and those took an earlier branch.
        expand_text_into(out, *m.value, mode);
    }
}

// A list copied through for the second pass of expand_command: its nested
// references are already expanded, so a reference character in it is
// literal and is doubled to stay literal when the list is read again.
void append_literal_list(std::string& out, std::string_view list, char mc) {
    for (char c : list) {
        out += c;
        if (c == mc) out += c;
    }
}

// `text[pos]` is the reference character. Appends the reference's
// expansion and returns the position after it.
std::size_t expand_reference(std::string& out, std::string_view text, std::size_t pos, ExpandMode mode) {
    const char mc = shared_settings().macro_char;
    std::size_t i = pos + 1;
    if (i >= text.size()) return text.size();  // a trailing `$` is dropped
    const char c = text[i];
    // A doubled reference character stands for one literal. In the keeping mode both are written,
    // because the second pass reads the result again and reduces them then.
    if (c == mc) {
        out += mc;
        if (mode == EXPAND_KEEP_DYNAMIC) out += mc;
        return i + 1;
    }

    DepthGuard depth(text.substr(pos));
    std::string reference;
    char open = '\0';
    char close = ')';
    std::size_t end;
    if (c == '(' || c == '{') {
        open = c;
        close = (c == '(') ? ')' : '}';
        const char stops[] = {close, mc, '\0'};
        // Collects the name and its modifiers up to the matching closer. A nested reference
        // consumes its own closer, so in `$(A$(B))` with B set to 1 the outer reference becomes
        // A1. The other kind of bracket is ordinary text here.
        std::size_t j = i + 1;
        for (;;) {
            std::size_t k = text.find_first_of(stops, j);
            if (k == std::string_view::npos) {
                std::string_view rest = text.substr(i);
                report_fatal("Missing %c in `%.*s'", close, length_of(rest), rest.data());
            }
            reference.append(text.substr(j, k - j));
            if (text[k] == close) {
                end = k + 1;
                break;
            }
            // Nested references are resolved now, whatever the mode.
            j = expand_reference(reference, text, k, EXPAND_ALL);
        }
    } else if (c == '*' && i + 1 < text.size() && text[i + 1] == '*') {
        reference = "**";
        end = i + 2;
    } else {
        reference.assign(1, c);
        end = i + 1;
    }

    // Name and list are views into reference, which must not change from here on.
    std::string_view name = reference;
    std::string_view list;
    // The first colon or comma ends the name: `SRC,B,S` splits into SRC and the list `B,S`. An
    // empty list counts as no modifiers.
    if (std::size_t split = reference.find_first_of(":,"); split != std::string::npos) {
        name = std::string_view(reference).substr(0, split);
        list = std::string_view(reference).substr(split + 1);
    }
    ExpansionState& state = expansion_state();
    const bool pushed = !list.empty();
    if (pushed) {
        // The list stays on the stack while the value expands, so this limits how many references
        // with modifiers can be open inside one another.
        if (state.modifier_stack.size() >= MODIFIER_STACK_DEPTH) {
            std::string_view rest = text.substr(i);
            report_fatal("More than %zu modifiers for %.*s", MODIFIER_STACK_DEPTH, length_of(rest), rest.data());
        }
        state.modifier_stack.emplace_back(list);
    }
    auto pop = [&state] {
        std::string top = std::move(state.modifier_stack.back());
        state.modifier_stack.pop_back();
        return top;
    };

    Macro* m = macro_lookup(name, false);
    if (!m) {
        // An unknown macro expands to nothing, but its list must still leave the stack, or an
        // outer reference would pop the wrong one.
        if (pushed) pop();
        return end;
    }
    if ((m->flags & MF_DYNAMIC) && (list != "D" || mode == EXPAND_KEEP_DYNAMIC)) ++state.dynamic_uses;
    // Writes the reference back for the second pass, in brackets and with a comma before the list
    // whichever separator was used. With `$` as the reference character, a dynamic `$@` becomes
    // `$(@)`.
    if ((m->flags & MF_DYNAMIC) && mode == EXPAND_KEEP_DYNAMIC) {
        out += mc;
        out += (open == '{') ? '{' : '(';
        out += m->name;
        if (pushed) {
            out += ',';
            append_literal_list(out, pop(), mc);
        }
        out += (open == '{') ? '}' : ')';
        return end;
    }
    // Marks where this value begins, so that its modifiers leave the text already in front of it
    // alone.
    const std::size_t start = out.size();
    expand_value(out, *m, mode);
    if (pushed) apply_modifier_list(out, start, pop());
    // References that double one another grow without bound; stop them
    // long before the machine runs dry.
    if (out.size() > shared_settings().max_expansion_size) report_fatal("Out of memory");
    return end;
}

bool is_command_separator(char c) { return is_white(c) || c == ',' || c == ';'; }

// The second pass of expand_command over the result of the first.
void resolve_command(std::string& out, std::string_view text) {
    const char mc = shared_settings().macro_char;
    ExpansionHost& host = expansion_host();
    // Offers a literal word to the host and writes the path it returns, or the word itself when
    // there is none. Adjacent separators give empty ranges, which are skipped.
    auto finish_word = [&](std::size_t from, std::size_t to) {
        if (to <= from) return;
        std::string_view word = text.substr(from, to - from);
        if (std::optional<std::string> path = host.target_file_name(word))
            out += *path;
        else
            out.append(word);
    };
    std::size_t word_start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (is_command_separator(c)) {
            finish_word(word_start, i);
            out += c;
            word_start = ++i;
        } else if (mc != '\0' && c == mc) {
            // What precedes a reference is copied as it stands; a new word
            // begins right after it.
            out.append(text.substr(word_start, i - word_start));
            // The expansion goes straight to the output, so its words are not looked up as target
            // names.
            i = expand_reference(out, text, i, EXPAND_ALL);
            word_start = i;
        } else {
            ++i;
        }
    }
    // The last word has no separator after it to finish it.
    finish_word(word_start, text.size());
}

}  // namespace

ExpansionHost& expansion_host() {
    ExpansionHost* host = shared_run().expansion_host;
    return host ? *host : default_host;
}

void set_expansion_host(ExpansionHost* host) { shared_run().expansion_host = host; }

std::string expand_text(std::string_view text) {
    TopLevel top;
    std::string out;
    out.reserve(text.size());
    expand_text_into(out, text, EXPAND_ALL);
    return out;
}

// The first pass expands ordinary macros but keeps dynamic references; the second looks up the
// literal words and resolves what was kept. With CFLAGS set to -O and a dynamic `$@`, `cc
// $(CFLAGS) a.c $@` becomes `cc -O a.c $(@)`, then cc, -O and a.c are offered to the host.
std::string expand_command(std::string_view text) {
    if (!expansion_host().search_paths_used()) return expand_text(text);
    std::string first;
    {
        // The inner scope ends this top-level expansion before the second begins, so each pass is
        // counted on its own.
        TopLevel top;
        expand_text_into(first, text, EXPAND_KEEP_DYNAMIC);
    }
    TopLevel top;
    std::string out;
    out.reserve(first.size());
    resolve_command(out, first);
    return out;
}

}  // namespace kivo
