/*
 * Scans C source line by line and follows the #include lines that are known to be active, keeping
 * track of #if nesting, #define and #undef. prepare_c_predefinitions builds the list of predefined
 * names, begin_c_source empties the define table and enters that list, and end_c_source empties
 * the table again. In between, scan_c_file runs scan_c_text on a file, and resolve_include is
 * given scan_c_file for the headers. The nesting and the lexical state belong to one file's scan,
 * while the define table is shared.
 */
#include "gendep/cmode.h"

#include <algorithm>
#include <new>

#include "gendep/gendep_run.h"
#include "gendep/gendep_state.h"
#include "gendep/messages.h"
#include "gendep/scan.h"
#include "gendep/word_list.h"
#include "shared/expand.h"
#include "shared/macros.h"

namespace kivo::gendep {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

std::string_view skip_blanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    return text.substr(i);
}

// A carriage return is dropped only at the end, so lines ending in CR LF leave none in a macro
// value.
std::string_view trim(std::string_view text) {
    text = skip_blanks(text);
    while (!text.empty() && (is_blank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// '$' counts as part of a name in directives.
bool is_word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

std::string_view leading_name(std::string_view text) {
    std::size_t end = 0;
    while (end < text.size() && is_word_char(text[end])) ++end;
    return text.substr(0, end);
}

// The text with its comments removed (string and character constants
// kept as they are), cut at "//".
std::string without_comments(std::string_view text) {
    std::string out;
    char quote = '\0';
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (quote) {
            out += c;
            // The escaped character is copied along with its backslash, so \" does not close the
            // string.
            if (c == '\\' && next) {
                out += next;
                ++i;
            } else if (c == quote) {
                quote = '\0';
            }
            continue;
        }
        if (c == '/' && next == '/') break;
        if (c == '/' && next == '*') {
            std::size_t close = text.find("*/", i + 2);
            if (close == std::string_view::npos) break;
            out += ' ';
            i = close + 1;
            continue;
        }
        if (c == '"' || c == '\'') quote = c;
        out += c;
    }
    return out;
}

void warn_at_line(unsigned line, const char* message) {
    gendep_warning("%s (line %u): %s", scan_state().file.c_str(), line, message);
}

// Reported like a fatal error: the run ends with status 1.
[[noreturn]] void stop_at_line(const char* message) {
    warn_at_line(scan_state().line, message);
    gendep_cleanup_exit(1);
}

unsigned kilo(std::size_t n) { return static_cast<unsigned>(n / 1024); }

void warn_define_table_full() {
    CModeState& state = cmode_state();
    if (state.define_table_warned) return;
    state.define_table_warned = true;
    const GendepOptions& options = gendep_options();
    unsigned m = kilo(options.define_table_size);
    // The hint doubles the define table size but stops at 63: a setting of 16384 gives 32, one of
    // 40960 gives 63. The flag set above keeps the warning from being repeated.
    gendep_warning("define table full: try -%%%u,%u", std::min(2 * m, 63u),
                   kilo(static_cast<std::size_t>(options.string_table_size)));
}

void warn_string_table_full() {
    CModeState& state = cmode_state();
    if (state.string_table_warned) return;
    state.string_table_warned = true;
    const GendepOptions& options = gendep_options();
    gendep_warning("string table full: try -%%%u,%u", kilo(options.define_table_size),
                   2 * kilo(static_cast<std::size_t>(options.string_table_size)));
}

// The caller must have checked that text.size() + 1 characters are free; nothing is checked here.
// "ABC" takes 4. The view returned points into the table and is good until the table is emptied or
// allocated anew.
std::string_view store_text(DefineTable& table, std::string_view text) {
    char* at = table.strings.get() + table.strings_used;
    std::copy(text.begin(), text.end(), at);
    at[text.size()] = '\0';
    table.strings_used += text.size() + 1;
    return {at, text.size()};
}

std::optional<CMacroView> lookup_for_expression(std::string_view name) {
    const CDefinition* def = find_c_definition(name);
    if (!def) return std::nullopt;
    return CMacroView{def->kind, def->value};
}

// One open #if, #ifdef or #ifndef: the line it began on, for the warning when it is never closed,
// and its state, which #else flips.
struct Level {
    unsigned line;
    int state;
};

// A false level anywhere makes the line inactive, even inside or around an unknown one. Otherwise
// one unknown level makes it unknown, and no levels at all means active.
int activity(const std::vector<Level>& levels) {
    int result = C_TRUE;
    for (const Level& l : levels) {
        if (l.state == C_FALSE) return C_FALSE;
        if (l.state != C_TRUE) result = C_UNKNOWN;
    }
    return result;
}

void push_level(std::vector<Level>& levels, int state) {
    if (levels.size() >= C_CONDITION_LEVELS)
        gendep_fatal("#ifdef overflow. Max %d levels", static_cast<int>(C_CONDITION_LEVELS));
    levels.push_back({scan_state().line, state});
}

void include_directive(std::string_view rest) {
    rest = skip_blanks(rest);
    std::size_t end = 0;
    while (end < rest.size() && !is_blank(rest[end])) ++end;
    std::string_view token = rest.substr(0, end);
    std::string_view target = token;
    // A macro may stand for the header: with HDR defined as <a.h>, #include HDR is handled as
    // <a.h>. The value is taken once and not looked up again, and resolve_include still gets the
    // word as it was written.
    if (const CDefinition* def = find_c_definition(token); def && def->kind == C_DEFINED && def->value)
        target = *def->value;
    if (target.empty() || (target[0] != '"' && target[0] != '<')) {
        warn_at_line(scan_state().line, "nonstandard #include");
        return;
    }
    bool angle = target[0] == '<';
    std::size_t close = target.find(angle ? '>' : '"', 1);
    // For "a.h" in quotes the closing quote is at 4, so 3 characters are taken from position 1.
    // With no closing mark the rest of the word is the name.
    std::string name(target.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    resolve_include(name, token, angle, scan_c_file);
}

void directive(std::string_view rest, std::vector<Level>& levels) {
    rest = skip_blanks(rest);
    std::string_view word = leading_name(rest);
    rest.remove_prefix(word.size());
    const int active = activity(levels);

    if (word == "ifdef" || word == "ifndef") {
        // Done in skipped parts too, because each #ifdef needs a level for its #endif to remove.
        // The state pushed there does no harm, as activity() still finds the false level outside.
        const CDefinition* def = find_c_definition(leading_name(skip_blanks(rest)));
        bool defined = def && def->kind == C_DEFINED;
        push_level(levels, defined == (word == "ifdef") ? C_TRUE : C_FALSE);
    } else if (word == "if") {
        // In a skipped part the expression is not evaluated. An #else may turn this level true,
        // but the false level around it keeps the lines inactive.
        int state = C_FALSE;
        if (active != C_FALSE) {
            std::string text(trim(without_comments(rest)));
            // The text is held in the string table while it is evaluated.
            const DefineTable& table = cmode_state().table;
            // Too little room only brings the warning; the expression is evaluated all the same.
            if (table.strings_used + text.size() + 1 > table.string_capacity) warn_string_table_full();
            state = evaluate_c_expression(text, lookup_for_expression).state;
        }
        push_level(levels, state);
    } else if (word == "else") {
        if (levels.empty()) stop_at_line("#else with no #if");
        int& state = levels.back().state;
        // Indexed by the state, so the order relies on C_FALSE to C_TRUE being 0 to 3. False and
        // true change places, and the two unknown states turn into each other, so the #else part
        // of an unknown condition is unknown as well.
        static const int flipped[] = {C_TRUE, C_UNKNOWN_ELSE, C_UNKNOWN, C_FALSE};
        state = flipped[state];
    } else if (word == "endif") {
        if (levels.empty()) stop_at_line("#endif with no #if");
        levels.pop_back();
    } else if (active != C_TRUE) {
        // The conditionals above have to be seen in skipped parts to keep the nesting right. What
        // follows is done only when known to be active, so an #include under an unknown condition
        // is not followed.
        return;
    } else if (word == "define") {
        rest = skip_blanks(rest);
        std::string_view name = leading_name(rest);
        if (name.empty()) return;
        std::string_view after = rest.substr(name.size());
        std::string value;
        // A '(' directly after the name marks a macro with parameters, which is entered without a
        // value. In #define A (1) the blank comes first, so the value is "(1)".
        if (after.empty() || after[0] != '(') value = std::string(trim(without_comments(after)));
        // No text after the name means no value, which a later #if takes as 1.
        if (value.empty())
            enter_c_definition(name, C_DEFINED, std::nullopt);
        else
            enter_c_definition(name, C_DEFINED, value);
    } else if (word == "undef") {
        std::string_view name = leading_name(skip_blanks(rest));
        // Entered as a record of its own, not removed, so it takes up a place in the define table.
        if (!name.empty()) enter_c_definition(name, C_UNDEFINED, std::nullopt);
    } else if (word == "include") {
        include_directive(rest);
    }
}

// What a line may start inside of: a comment, or a string or character constant carried over by a
// backslash.
enum class Lex { normal, comment, string, character };

// Where the line leaves the lexical state.
Lex lex_line(std::string_view line, Lex lex) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        char next = i + 1 < line.size() ? line[i + 1] : '\0';
        switch (lex) {
            case Lex::normal:
                if (c == '"') {
                    lex = Lex::string;
                } else if (c == '\'') {
                    lex = Lex::character;
                } else if (c == '/' && next == '*') {
                    lex = Lex::comment;
                    ++i;
                } else if (c == '/' && next == '/') {
                    // The rest of the line is a comment, and it does not reach the next line.
                    return Lex::normal;
                }
                break;
            case Lex::comment:
                if (c == '*' && next == '/') {
                    lex = Lex::normal;
                    ++i;
                }
                break;
            case Lex::string:
            case Lex::character:
                if (c == '\\') {
                    // A backslash as the last character leaves the constant open, so the next line
                    // starts inside it and a '#' there is no directive.
                    if (i + 1 == line.size()) return lex;  // continued on the next line
                    ++i;
                } else if (c == (lex == Lex::string ? '"' : '\'')) {
                    lex = Lex::normal;
                }
                break;
        }
    }
    // The constant was still open with no backslash to carry it on. Going back to normal keeps one
    // stray quote from hiding the directives on later lines.
    if (lex == Lex::string || lex == Lex::character) {
        warn_at_line(scan_state().line, lex == Lex::string ? "unterminated string" : "unterminated character constant");
        lex = Lex::normal;
    }
    return lex;
}

void scan_c_text(const std::string& text) {
    ScanState& scan = scan_state();
    std::vector<Level> levels;
    Lex lex = Lex::normal;
    bool continued = false;
    for (std::string_view line : text_lines(text)) {
        ++scan.line;
        std::string_view rest = skip_blanks(line);
        // Saved before `continued` is set for this line. A '#' on a line that continues another
        // does not start a directive.
        bool after_continuation = continued;
        continued = !line.empty() && line.back() == '\\';
        if (lex == Lex::normal && !after_continuation && !rest.empty() && rest[0] == '#')
            directive(rest.substr(1), levels);
        // Directive lines and skipped parts go through here too, so a comment opened on one of
        // them is still known on the next line.
        lex = lex_line(rest, lex);
    }
    // Reports the innermost open level first, each with the line it began on.
    for (; !levels.empty(); levels.pop_back()) warn_at_line(levels.back().line, "unmatched #if");
}

}  // namespace

CModeState& cmode_state() { return gendep_run().cmode; }

void prepare_c_predefinitions() {
    CModeState& state = cmode_state();
    state.predefinitions.clear();
    // A definition of the macro that already exists wins; only without one, and with CFLAGS
    // defined, is it derived from the compiler flags.
    if (!macro_lookup(C_PREDEFINITION_MACRO, true) && macro_lookup("CFLAGS", true)) {
        std::vector<std::string> models = split_words(expand_text("$(CFLAGS:M^[-/]A)"));
        char model = 'S';
        // The third character of the first -A flag is the memory model: -AL gives M_I86LM, and
        // with no such flag the default S gives M_I86SM. -AH adds both M_I86HM and M_I86LM.
        if (!models.empty() && models[0].size() >= 3 && models[0][1] == 'A') model = models[0][2];
        std::string text;
        // A flag that starts with a small u leaves these names out; the -U and -D flags below are
        // added either way.
        if (split_words(expand_text("$(CFLAGS:M^[-/]u)")).empty()) {
            text = "-DMSDOS -DM_I86 -DM_I86" + std::string(1, model) + "M";
            if (model == 'H') text += " -DM_I86LM";
        }
        text += " $(CFLAGS:M^[-/][UD])";
        macro_define(C_PREDEFINITION_MACRO, text, MF_NONE, PREC_ENVIRONMENT);
    }
    const Macro* m = macro_lookup(C_PREDEFINITION_MACRO, true);
    if (!m || !m->value) return;
    const char switch_char = gendep_state().switch_char;
    for (const std::string& word : split_words(expand_text(*m->value))) {
        if (word.size() < 3 || (word[0] != '-' && word[0] != switch_char)) continue;
        std::string_view body = std::string_view(word).substr(2);
        std::size_t equals = body.find('=');
        CPredefinition def;
        def.name = std::string(body.substr(0, equals));
        if (word[1] == 'D') {
            def.kind = C_DEFINED;
            // -DX leaves the value unset, -DX=1 makes it "1", and -DX= makes it an empty string,
            // which is not the same as unset.
            if (equals != std::string_view::npos) def.value = std::string(body.substr(equals + 1));
        } else if (word[1] == 'U') {
            def.kind = C_UNDEFINED;
        } else {
            continue;
        }
        // A word such as -D=1 has no name and is dropped.
        if (!def.name.empty()) state.predefinitions.push_back(std::move(def));
    }
}

void begin_c_source() {
    CModeState& state = cmode_state();
    DefineTable& table = state.table;
    const GendepOptions& options = gendep_options();
    const auto strings = static_cast<std::size_t>(std::max<std::int32_t>(options.string_table_size, 0));
    const std::size_t records = options.define_table_size;
    // Held from the first C source on; the sizes do not change during a run.
    if (!table.strings || table.string_capacity != strings || table.record_capacity != records) {
        // With no new handler installed, a failed allocation gives null at once, so the tables'
        // own message can be shown. The handler is put back before any error is reported.
        std::new_handler handler = std::set_new_handler(nullptr);
        table.strings.reset(new (std::nothrow) char[strings + 1]);
        if (table.strings) table.records.reset(new (std::nothrow) CDefinition[records + 1]);
        std::set_new_handler(handler);
        if (!table.strings) gendep_fatal("%s: string %stable too big: try -%% flag", "out of memory", "");
        if (!table.records) {
            table.strings.reset();
            gendep_fatal("%s: string %stable too big: try -%% flag", "out of memory", "+ define ");
        }
        table.string_capacity = strings;
        table.record_capacity = records;
    }
    // The counts and the names are emptied together, because the names hold indexes into the
    // records.
    table.records_used = 0;
    table.strings_used = 0;
    table.names.clear();
    // Entered from the last word to the first, so that the earlier word of
    // two for one name wins.
    for (auto it = state.predefinitions.rbegin(); it != state.predefinitions.rend(); ++it) {
        std::optional<std::string_view> value;
        if (it->value) value = *it->value;
        enter_c_definition(it->name, it->kind, value);
    }
}

void end_c_source() {
    DefineTable& table = cmode_state().table;
    table.names.clear();
    table.records_used = 0;
    table.strings_used = 0;
}

// Each entry takes a new record, even for a known name, and the name then points to the newest;
// the room of the old value is not reused. When either table is full the new definition is dropped
// and an earlier one for the name stays in force.
void enter_c_definition(std::string_view name, std::uint16_t kind, std::optional<std::string_view> value) {
    DefineTable& table = cmode_state().table;
    if (!table.strings) return;
    if (table.records_used >= table.record_capacity) {
        warn_define_table_full();
        return;
    }
    auto known = table.names.find(name);
    // The name is stored only the first time. X with the value 12 needs 3 + 2 = 5 characters at
    // first and 3 when defined again.
    std::size_t needed = (value ? value->size() + 1 : 0) + (known == table.names.end() ? name.size() + 1 : 0);
    // Checked before a record is taken, so a refused definition leaves nothing half entered.
    if (table.strings_used + needed > table.string_capacity) {
        warn_string_table_full();
        return;
    }
    std::size_t index = table.records_used++;
    CDefinition& record = table.records[index];
    record.kind = kind;
    record.unused = 0;
    record.value.reset();
    if (value) record.value = store_text(table, *value);
    if (known != table.names.end())
        known->second = index;
    else
        table.names.emplace(store_text(table, name), index);
}

// An #undef leaves a record as well, so a result that is not null does not yet mean defined;
// callers have to look at `kind` too.
const CDefinition* find_c_definition(std::string_view name) {
    const DefineTable& table = cmode_state().table;
    auto it = table.names.find(name);
    return it == table.names.end() ? nullptr : &table.records[it->second];
}

DependencyNode* scan_c_file(const std::string& path) { return scan_in_frame(path, scan_c_text); }

}  // namespace kivo::gendep
