/*
 * Interprets makefile text line by line for its effects on macros, settings, suffixes and
 * conditionals. read_file_text sets the current location and passes the text to read_lines, which
 * gives each logical line to interpret. An include comes back into read_file_text with the same
 * ReadPass, so open conditionals, command mode and nesting depth carry across file boundaries.
 * Special targets take effect at once, so a new directive character already counts for an include
 * on the next line.
 */
#include "gendep/template_reader.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "gendep/gendep_state.h"
#include "gendep/line_scan.h"
#include "gendep/logical_lines.h"
#include "gendep/messages.h"
#include "gendep/streams.h"
#include "gendep/word_list.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "shared/expand.h"
#include "shared/location.h"
#include "shared/macros.h"
#include "shared/paths.h"
#include "shared/settings.h"
#include "shared/words.h"

namespace kivo::gendep {
namespace {

// Compares just the marker's own length, without regard to case, so anything after the marker on
// the same line is accepted.
bool is_marker_line(std::string_view raw) {
    std::string_view marker = MARKER_START;
    if (raw.size() < marker.size() || raw[0] != '#') return false;
    for (std::size_t i = 0; i < marker.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(raw[i])) != std::tolower(static_cast<unsigned char>(marker[i])))
            return false;
    return true;
}

// "!include name" or "!include "name"", blanks allowed around the keyword.
std::optional<std::string> include_name(std::string_view text) {
    if (text.empty() || text[0] != gendep_state().directive_char) return std::nullopt;
    std::string_view rest = skip_white(text.substr(1));
    std::string_view keyword = "include";
    if (rest.substr(0, keyword.size()) != keyword) return std::nullopt;
    // No blank is needed after the keyword: `!include"a.mak"` gives `a.mak`. When the closing
    // quote is missing, the name runs to the end of the text.
    rest = skip_white(rest.substr(keyword.size()));
    if (!rest.empty() && rest[0] == '"') {
        rest.remove_prefix(1);
        std::size_t close = rest.find('"');
        if (close != std::string_view::npos) rest = rest.substr(0, close);
    }
    return std::string(rest);
}

// Keeps the final separator, so `sub\a.mak` gives `sub\` and `c:a.mak` gives `c:`; a bare name
// gives an empty view.
std::string_view directory_part(std::string_view path) {
    std::size_t cut = path.find_last_of("\\/:");
    return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
}

void read_include(std::string_view text_name, ReadPass& pass) {
    std::string name = expand_text(text_name);
    // A drive letter is enough to count as absolute, so `c:a.mak` is used as written even without
    // a separator after the colon.
    bool absolute = starts_with_separator(name) ||
                    (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':');
    if (!absolute) {
        // A relative name is taken from the directory of the file now being read, which
        // read_file_text put into the location, and not from the current directory.
        const char* where = current_location().where;
        std::string_view dir = where ? directory_part(where) : std::string_view();
        if (!dir.empty()) name = join_directory(dir, name);
    }
    // The depth is 0 in the outermost file, so 64 nested includes are accepted and the next one is
    // fatal.
    if (pass.include_depth >= INCLUDE_DEPTH_MAX)
        gendep_fatal("Include nesting too deep.  Max %d levels", static_cast<int>(INCLUDE_DEPTH_MAX));
    std::optional<std::string> content = read_text_file(name);
    if (!content) {
        gendep_warning("can't read included file `%s'", name.c_str());
        return;
    }
    ++pass.include_depth;
    // The included text is interpreted but not copied: a copy of the outer file keeps the include
    // line itself, not what it brings in.
    read_file_text(name, *content, nullptr, pass);
    --pass.include_depth;
}

// Picks out special targets; other rules have no effect here. `.SUFFIXES: .c .obj ; cmd` passes
// the name `SUFFIXES` and the value `.c .obj `, since a semicolon starts a command. A double colon
// is skipped as one.
void handle_rule_line(std::string_view text, std::size_t colon) {
    if (text.empty() || text[0] != '.') return;
    std::size_t end = 1;
    while (end < text.size() && !is_white(text[end]) && text[end] != ':') ++end;
    std::size_t value_start = colon + 1;
    if (value_start < text.size() && text[value_start] == ':') ++value_start;
    std::string_view value = skip_white(text.substr(value_start));
    std::size_t semicolon = value.find(';');
    if (semicolon != std::string_view::npos) value = value.substr(0, semicolon);
    apply_special_target(text.substr(1, end - 1), value);
}

void handle_definition(std::string_view text, std::size_t equals) {
    std::string_view value = skip_white(text.substr(equals + 1));
    char before = equals > 0 ? text[equals - 1] : '\0';
    // The character before the `=` chooses the form and is left out of the name: in `CFLAGS+=-O`
    // the `=` is at 7, so the name is the first 6 characters. `:=` expands the value now, while a
    // plain `=` stores it unexpanded.
    if (before == '+') {
        macro_append(text.substr(0, equals - 1), text.substr(equals + 1), PREC_MAKEFILE);
    } else if (before == ':') {
        macro_define(text.substr(0, equals - 1), expand_text(value), MF_NONE, PREC_MAKEFILE);
    } else {
        macro_define(text.substr(0, equals), std::string(value), MF_NONE, PREC_MAKEFILE);
    }
}

void interpret(const LogicalLine& line, ReadPass& pass) {
    std::string_view whole = line.text;
    if (whole.empty()) return;
    // Looks at the line before its blanks are skipped, as the leading blank is what marks a shell
    // line. This comes ahead of the conditionals, so an indented directive after a rule is passed
    // over too.
    if (pass.command_mode && is_white(whole[0])) return;  // a shell line
    std::string_view text = skip_white(whole);
    if (text.empty()) return;
    // Conditional directives must be seen even in a branch that is being skipped, or its end would
    // never be noticed; the test for an active branch therefore comes second.
    if (pass.conditionals.handle(text)) return;
    if (!pass.conditionals.active()) return;
    if (auto name = include_name(text)) {
        read_include(*name, pass);
        return;
    }
    LineScan scan = scan_line(text);
    switch (scan.shape) {
        case LineShape::rule:
            pass.command_mode = true;
            handle_rule_line(text, scan.position);
            return;
        case LineShape::definition:
            pass.command_mode = false;
            handle_definition(text, scan.position);
            return;
        case LineShape::other:
            gendep_warning("unrecognized line `%.*s'", static_cast<int>(text.size()), text.data());
            return;
    }
}

}  // namespace

void read_lines(std::string_view content, std::string* copy_to, ReadPass& pass) {
    bool stop_at_marker = gendep_options().dependency_mode != DEP_NONE;
    LineReader reader(content);
    LogicalLine line;
    while (reader.next(line)) {
        // Tested before the copy, so neither the marker line nor anything after it reaches
        // copy_to. In an included file this ends that file alone.
        if (stop_at_marker && is_marker_line(line.raw)) break;
        if (copy_to) copy_to->append(line.raw);
        current_location().line = line.first_line;
        interpret(line, pass);
    }
}

void read_file_text(std::string_view name, std::string_view content, std::string* copy_to, ReadPass& pass) {
    // Includes overwrite the same shared location. Without putting the saved one back, later
    // relative includes in the outer file would be looked for in the inner file's directory.
    SourceLocation saved = current_location();
    current_location().where = keep_name(name);
    current_location().line = 1;
    bool verbose = gendep_options().verbose;
    // A view need not end in a null character, which `%s` requires, hence the copy.
    std::string shown(name);
    if (verbose) print_output("*** Read %s ***\n", shown.c_str());
    read_lines(content, copy_to, pass);
    if (verbose) print_output("*** Done %s ***\n", shown.c_str());
    current_location() = saved;
}

void apply_suffixes(std::string_view value) {
    std::vector<std::string> words = split_words(expand_text(value));
    std::vector<std::string>& suffixes = gendep_state().suffixes;
    if (words.empty()) {
        suffixes.clear();
        return;
    }
    // Lines add up with the newest in front: `.a .b` followed by `.c .d` gives `.c .d .a .b`. An
    // empty value is thus the way to start afresh.
    suffixes.insert(suffixes.begin(), words.begin(), words.end());
}

// Names must match exactly, case included; an unknown one is ignored without a message, so
// ordinary rules that begin with a dot do no harm.
void apply_special_target(std::string_view name, std::string_view value) {
    SharedSettings& settings = shared_settings();
    if (name == "MACRO_WARN") {
        settings.debug_flags |= DBG_MACRO_WARN;
    } else if (name == "DEBUG") {
        // Just the low 16 bits count. A nonzero value adds to the flags already set, while zero
        // clears them all, the one from MACRO_WARN included.
        unsigned bits = static_cast<unsigned>(parse_number(value)) & 0xFFFFu;
        if (bits)
            settings.debug_flags |= bits;
        else
            settings.debug_flags = 0;
    } else if (name == "GLOBAL_PATH") {
        settings.global_path = true;
    } else if (name == "IG") {
        settings.ignore_case = true;
    } else if (name == "NOIG") {
        settings.ignore_case = false;
    } else if (name == "MACRO_CHAR") {
        // An empty value keeps the character in force, here and for the two below.
        if (!value.empty()) settings.macro_char = value[0];
    } else if (name == "REGEX_CHAR") {
        if (!value.empty()) settings.regex_char = value[0];
    } else if (name == "DIRECTIVE_CHAR") {
        if (!value.empty()) gendep_state().directive_char = value[0];
    } else if (name == "SUFFIXES") {
        apply_suffixes(value);
    }
}

}  // namespace kivo::gendep
