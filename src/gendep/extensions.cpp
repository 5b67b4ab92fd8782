/*
 * Builds the extension records and search lists from macros and answers lookups by extension.
 * setup_extensions applies GENDEP_SUFFIX first and then walks the macro table, so the single
 * macros refine or replace what the suffix words set. The helpers reach records through
 * extension_record, which makes a missing one, while plain lookups go through find_extension,
 * which makes none. Both share a cache of earlier answers that holds for one setting of
 * ignore_case.
 */
#include "gendep/extensions.h"

#include <cstdio>

#include "gendep/at_macro.h"
#include "gendep/cmode.h"
#include "gendep/gendep_run.h"
#include "gendep/gendep_state.h"
#include "gendep/messages.h"
#include "gendep/word_list.h"
#include "platform/console.h"
#include "shared/expand.h"
#include "shared/macros.h"
#include "shared/names.h"
#include "shared/settings.h"

namespace kivo::gendep {
namespace {

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Folds case whatever ignore_case says, so .TYPE.c and .TYPE.C mean the same in every run.
bool equal_without_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold_case(a[i]) != fold_case(b[i])) return false;
    return true;
}

std::vector<std::string> expanded_words(const Macro& m) {
    return m.value ? split_words(expand_text(*m.value)) : std::vector<std::string>();
}

// VPATH and VPATH.ext: words at blanks and semicolons, the current
// directory always first.
void apply_vpath(std::string_view ext, bool is_default, const Macro& m) {
    std::string text = m.value ? expand_text(*m.value) : std::string();
    for (char& c : text)
        if (c == ';') c = ' ';
    SearchList dirs;
    for (const std::string& word : split_words(text)) {
        std::string dir = normalise_directory_separators(word);
        canonical_path(dir);
        if (dir.empty()) continue;
        // The first usable word brings "." in ahead of it: "src;inc" gives ".", "src", "inc". If
        // that word is "." itself, it is not added a second time.
        if (dirs.empty()) {
            dirs.push_back(make_search_dir("."));
            if (dir == ".") continue;
        }
        dirs.push_back(make_search_dir(dir));
    }
    // Without a usable word nothing is stored, so an empty VPATH leaves the default list as it
    // was.
    if (dirs.empty()) return;
    ExtensionState& state = extension_state();
    if (is_default)
        state.default_vpath = std::move(dirs);
    else
        state.vpaths.insert(state.vpaths.begin(), VpathList{std::string(ext), std::move(dirs)});
}

// The kind is the macro name from its second dot on, such as ".SRC". An unknown kind returns
// before any record is made. An extension named under several kinds keeps the type applied last,
// but EXT_C, once set, stays.
void apply_type(std::string_view kind, const Macro& m) {
    std::uint16_t type = 0;
    bool c_language = false;
    if (kind == ".SRC") {
        type = EXT_TYPE_SOURCE;
    } else if (kind == ".HDR") {
        type = EXT_TYPE_HEADER;
    } else if (equal_without_case(kind, ".C")) {
        type = EXT_TYPE_SOURCE;
        c_language = true;
    } else {
        return;
    }
    for (const std::string& word : expanded_words(m)) {
        ExtensionRecord* record = extension_record(word);
        record->type = type;
        if (c_language) record->flags |= EXT_C;
    }
}

void apply_build(std::string_view build_ext, const Macro& m) {
    ExtensionRecord* build = extension_record(build_ext);
    for (const std::string& word : expanded_words(m)) {
        ExtensionRecord* record = extension_record(word);
        // The first build extension stays. A different one is only warned about, while naming the
        // same one again is silent.
        if (!record->build) {
            record->build = build;
        } else if (record->build != build) {
            gendep_warning("source suffix `%s' in .BUILD%s and .BUILD%s", word.c_str(), record->build->ext.c_str(),
                           build->ext.c_str());
        }
    }
}

// GENDEP_SUFFIX words ext:TL, T the type (h, s, or o for the object
// extension of the sources named), L the language.
void apply_gendep_suffix() {
    const Macro* m = macro_lookup("GENDEP_SUFFIX", true);
    if (!m || !m->value) return;
    std::vector<ExtensionRecord*> sources;
    std::vector<ExtensionRecord*> objects;
    for (const std::string& word : split_words(expand_text(*m->value))) {
        // The last colon divides the word, so the extension may itself hold a colon. Words with no
        // colon, or with nothing after it, are skipped.
        std::size_t colon = word.rfind(':');
        if (colon == std::string::npos || colon + 1 >= word.size()) continue;
        char type = word[colon + 1];
        char language = colon + 2 < word.size() ? word[colon + 2] : '\0';
        std::string_view ext = std::string_view(word).substr(0, colon);
        if (type == 'o') {
            objects.push_back(extension_record(ext));
            continue;
        }
        if (type != 'h' && type != 's') continue;
        ExtensionRecord* record = extension_record(ext);
        // The letters 's' and 'h' are themselves the values of EXT_TYPE_SOURCE and
        // EXT_TYPE_HEADER, so no mapping is needed.
        record->type = static_cast<std::uint16_t>(type);
        if (type == 's') sources.push_back(record);
        const char* lang = nullptr;
        switch (language) {
            case 'A': lang = "asm"; break;
            case 'C':
                lang = "c";
                record->flags |= EXT_C;
                break;
            case 'F': lang = "for"; break;
            case 'P': lang = "pas"; break;
            default: break;
        }
        if (lang) {
            // Stored as a macro reference that is expanded at use: ".c:sC" gives the record of
            // ".c" the pattern "$(.HDR.c)".
            record->header_pattern = "$(.HDR." + std::string(lang) + ")";
            record->header_path = "$(.HDRPATH." + std::string(lang) + ")";
        }
    }
    // Linked only after all words are read, so an object may stand before or after its sources.
    // With several objects the first gets every source that has no build extension yet.
    for (ExtensionRecord* object : objects)
        for (ExtensionRecord* source : sources)
            if (!source->build) source->build = object;
}

}  // namespace

ExtensionState& extension_state() { return gendep_run().extensions; }

ExtensionRecord* find_extension(std::string_view ext) {
    ExtensionState& state = extension_state();
    auto& found = state.found_extensions;
    // A change of ignore_case can change which record a text matches, so all remembered answers
    // are dropped.
    if (const bool fold = shared_settings().ignore_case; fold != state.found_extensions_fold) {
        found.clear();
        state.last_found = nullptr;
        state.found_extensions_fold = fold;
    }
    // Most names in a row have the same extension.
    if (state.last_found && ext == state.last_found_text) return state.last_found;
    ExtensionRecord* record = nullptr;
    if (auto it = found.find(ext); it != found.end()) {
        record = it->second;
    } else {
        record = state.first;
        while (record && !names_equal(record->ext, ext)) record = record->next;
        // A miss is not remembered, because extension_record may make a record for this very text
        // straight afterwards.
        if (!record) return nullptr;
        found.emplace(std::string(ext), record);
    }
    state.last_found_text.assign(ext);
    state.last_found = record;
    return record;
}

// Looking first keeps one record for each name: with case ignored, ".C" and ".c" share the record
// and the spelling of the first mention.
ExtensionRecord* extension_record(std::string_view ext) {
    if (ExtensionRecord* found = find_extension(ext)) return found;
    ExtensionState& state = extension_state();
    // Other records and the cache hold pointers to records, so they must not move; a deque keeps
    // its elements in place when it grows at the end.
    ExtensionRecord& made = state.records.emplace_back();
    made.ext = std::string(ext);
    made.next = state.first;
    state.first = &made;
    return &made;
}

ExtensionRecord* extension_record_of(std::string_view name) { return find_extension(extension_of(name)); }

// Has to run before anything relies on types, build extensions or search lists. The default list
// is made first so that there is one even without a VPATH macro.
void setup_extensions() {
    ExtensionState& state = extension_state();
    if (!state.default_vpath) state.default_vpath = SearchList{make_search_dir(".")};
    apply_gendep_suffix();
    // Macros come in bucket order, not in the order they were defined, so where two of them set
    // the same field, the later bucket wins.
    for (const Macro* m : macro_table().index.in_bucket_order()) {
        std::string_view name = m->name;
        if (starts_with(name, ".HDR.")) {
            // The cut keeps the dot, because records are named with it: ".HDR.c" gives ".c".
            extension_record(name.substr(4))->header_pattern = m->value;
        } else if (starts_with(name, ".HDRPATH.")) {
            extension_record(name.substr(8))->header_path = m->value;
        } else if (starts_with(name, ".TYPE.")) {
            apply_type(name.substr(5), *m);
        } else if (starts_with(name, ".BUILD")) {
            apply_build(name.substr(6), *m);
        } else if (name == "VPATH" || starts_with(name, "VPATH.")) {
            apply_vpath(name.substr(5), name == "VPATH", *m);
        }
    }
}

void list_extensions() {
    // Lives to the end of the function, so the patterns and paths below are expanded while it is
    // in place.
    ScopedAtValue at("source_directory/");
    bool first = true;
    for (const ExtensionRecord* r = extension_state().first; r; r = r->next) {
        if (!(r->flags & EXT_LISTED)) continue;
        // The heading waits for the first listed extension, so nothing is printed when there is
        // none.
        if (first) print_output("Extension options:\n");
        first = false;
        print_output("\textension:       %s\n", r->ext.empty() ? "None" : r->ext.c_str());
        print_output("\tbuild extension: %s\n", r->build ? r->build->ext.c_str() : "None");
        // A pattern of its own comes before the C flag; "Internal" appears only for C extensions
        // without one.
        std::string pattern = r->header_pattern    ? expand_text(*r->header_pattern)
                              : (r->flags & EXT_C) ? std::string("Internal")
                                                   : std::string("None");
        print_output("\treg. expression: %s\n", pattern.c_str());
        std::string path = r->header_path ? expand_text(*r->header_path) : std::string("None");
        print_output("\tsearch path:     %s\n", path.c_str());
        if ((r->flags & EXT_C) && gendep_options().c_mode) {
            if (const Macro* defines = macro_find(C_PREDEFINITION_MACRO)) {
                std::string value = defines->value ? expand_text(*defines->value) : std::string();
                print_output("\t%s:   %s\n", defines->name.c_str(), value.c_str());
            }
        }
        print_output("\n");
    }
}

}  // namespace kivo::gendep
