/*
 * Carries out dot-words that change settings the moment their line is read, so they hold for what
 * is read later. do_special_target() matches the word and either hands the raw text to the suffix
 * or archive code or takes one character or number from the expanded text; the results go into the
 * shared settings and the reader state of the run.
 */
#include "make/reader/special_targets.h"

#include "make/archives/pvcs.h"
#include "make/archives/tlib.h"
#include "make/core/make_run.h"
#include "make/reader/reader_state.h"
#include "make/reader/suffixes.h"
#include "shared/expand.h"
#include "shared/settings.h"
#include "shared/words.h"

namespace kivo {

namespace {

// The first character of the expanded text after white space; '\0' (which
// no character of a line matches) when there is none.
char first_character(std::string_view prerequisites) {
    std::string expanded = expand_text(prerequisites);
    for (char c : expanded)
        if (!is_white(c)) return c;
    return '\0';
}

// Stops at the first character that is not a digit: `12abc` gives 12, and a text without a leading
// number gives 0.
unsigned leading_number(std::string_view prerequisites) {
    std::string expanded = expand_text(prerequisites);
    std::size_t i = 0;
    while (i < expanded.size() && is_white(expanded[i])) ++i;
    unsigned n = 0;
    for (; i < expanded.size() && expanded[i] >= '0' && expanded[i] <= '9'; ++i)
        n = n * 10 + static_cast<unsigned>(expanded[i] - '0');
    return n;
}

}  // namespace

ArchiveDeclarations& archive_declarations() { return *make_run().archive_declarations; }

bool do_special_target(std::string_view word, std::string_view prerequisites) {
    if (word.empty() || word[0] != '.') return false;
    SharedSettings& settings = shared_settings();
    if (word == ".SUFFIXES") {
        set_suffixes(prerequisites);
    } else if (word == ".PVCSLOGFILES") {
        pvcs_declare(prerequisites);
    } else if (word == ".TLIBLOGFILES") {
        tlib_declare(prerequisites);
    } else if (word == ".MACRO_CHAR") {
        // The text is expanded before the assignment, so this line itself is still read with the
        // old character.
        settings.macro_char = first_character(prerequisites);
    } else if (word == ".DIRECTIVE_CHAR") {
        reader_state().directive_char = first_character(prerequisites);
    } else if (word == ".REGEX_CHAR") {
        settings.regex_char = first_character(prerequisites);
    } else if (word == ".DEBUG") {
        unsigned n = leading_number(prerequisites);
        // Numbers add up as bits: 1 and then 4 gives 5. Zero or no number clears all flags, the
        // one set by .MACRO_WARN included.
        settings.debug_flags = n ? settings.debug_flags | n : 0;
    } else if (word == ".MACRO_WARN") {
        settings.debug_flags |= DBG_MACRO_WARN;
    } else if (word == ".GLOBAL_PATH") {
        settings.global_path = true;
    } else if (word == ".IG") {
        settings.ignore_case = true;
    } else if (word == ".NOIG") {
        settings.ignore_case = false;
    } else {
        // Other dot-words are left to the caller, with nothing changed.
        return false;
    }
    return true;
}

}  // namespace kivo
