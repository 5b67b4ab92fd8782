/*
 * Builds the -p listing as one string and writes it in one go. database_listing calls the four
 * sections in a fixed order, each appending to the same text: macros sorted by name, search
 * directories, targets in table order, and inference rules found by trying pairs of suffixes. The
 * sections only read the tables, so pointers taken from them stay good while the text is built.
 */
#include "make/driver/listing.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "make/reader/suffixes.h"
#include "make/update/dirsearch.h"
#include "platform/console.h"

namespace kivo {

namespace {

// The column at which the `# ' before a macro's origin starts, when name and value leave room for
// it.
constexpr std::size_t VALUE_COLUMN = 50;
constexpr std::size_t ORIGIN_WIDTH = 20;
// With the three dots in front, a shortened origin is exactly ORIGIN_WIDTH long: 3 + 17 = 20.
constexpr std::size_t ORIGIN_TAIL = 17;

// list_one_macro reads the value without a test, so a macro without one must be turned away here.
// The empty name goes too, before name[0] is looked at.
bool listed_macro(const Macro& m) {
    if (!m.value || (m.flags & MF_HIDDEN) || m.name.empty()) return false;
    // Only names up to the one-character text 0x7F, compared as unsigned
    // bytes; names from 0x80 on and those after "\x7F" are left out.
    if (std::string_view(m.name) > std::string_view("\x7f")) return false;
    // Only the first character counts, so `@D' is left out along with `@'.
    switch (m.name[0]) {
        case '*':
        case '<':
        case '@':
        case '?': return false;
        default: return true;
    }
}

// `.c.obj` and the like: starts with `.`, another `.` later, and no
// `\`, `:` or `/`.
bool looks_like_rule(std::string_view name) {
    // `.c.obj' passes; `.c' has no second dot, and `..\lib' fails for its backslash.
    return name.size() > 1 && name[0] == '.' && name.find('.', 1) != std::string_view::npos &&
           name.find_first_of("\\:/") == std::string_view::npos;
}

void append_padded(std::string& out, std::string_view text, std::size_t width) {
    out += text;
    if (text.size() < width) out.append(width - text.size(), ' ');
}

}  // namespace

std::vector<DirectoryList> search_lists_for_listing() {
    std::vector<DirectoryList> lists;
    for (const SearchPath* path : search_lists()) {
        DirectoryList& list = lists.emplace_back();
        list.suffix = path->suffix;
        for (const SearchDir* dir : path->dirs) list.dirs.push_back(dir->name);
    }
    return lists;
}

// The value must not be null. A name `CC' is padded to 10 and takes 13 columns with ` = '; a value
// of 2 characters then gets 35 spaces, which puts the `#' at column 50.
void list_one_macro(std::string& out, const Macro& m) {
    std::size_t start = out.size();
    append_padded(out, m.name, 10);
    out += " = ";
    std::size_t head = out.size() - start;
    const std::string& value = *m.value;
    for (char c : value) {
        auto byte = static_cast<unsigned char>(c);
        // One space stands for each byte outside printable ASCII, so a newline can't break the row
        // and the width still equals value.size().
        out += (byte >= 0x20 && byte < 0x7f) ? c : ' ';
    }
    // The test keeps the unsigned subtraction from wrapping; a longer value is followed directly
    // by the `#'.
    if (head + value.size() < VALUE_COLUMN) out.append(VALUE_COLUMN - head - value.size(), ' ');
    out += "# ";
    std::string_view where = m.where ? m.where : "";
    // The end of a long origin is kept, since that is where a path has its file name.
    if (where.size() > ORIGIN_WIDTH) {
        out += "...";
        out += where.substr(where.size() - ORIGIN_TAIL);
    } else {
        out += where;
    }
    if (m.line != 0) {
        out += ':';
        out += std::to_string(m.line);
    }
    out += '\n';
}

void list_macros(std::string& out) {
    out += "\n*** Macros ***";
    // The title takes 14 columns, so 36 spaces put this `#' at column 50, above those of the rows.
    out.append(36, ' ');
    out += "# where defined\n";
    std::vector<const Macro*> shown;
    for (const Macro* m : macro_table().index.in_bucket_order())
        if (listed_macro(*m)) shown.push_back(m);
    // Of equal names the first in table order is the one shown.
    std::stable_sort(shown.begin(), shown.end(), [](const Macro* a, const Macro* b) { return a->name < b->name; });
    const std::string* last = nullptr;
    for (const Macro* m : shown) {
        // Sorting has put equal names side by side, so comparing with the last one shown is
        // enough.
        if (last && *last == m->name) continue;
        list_one_macro(out, *m);
        last = &m->name;
    }
}

void list_directories(std::string& out, const std::vector<DirectoryList>& lists) {
    out += "\n*** Directories ***\n";
    for (const DirectoryList& list : lists) {
        if (list.suffix.empty()) {
            out += "\tall other files :";
        } else {
            out += "\tfiles with suffix `";
            out += list.suffix;
            out += "' :";
        }
        for (const std::string& dir : list.dirs) {
            out += ' ';
            out += dir;
        }
        out += '\n';
    }
}

// A target with several `::' records is written once per record, each under the name of the first:
// `a:: b' and `a:: c'. A target with a single record gets one colon.
void list_one_target(std::string& out, const Target& t) {
    std::string_view separator = t.next_colon ? ":" : "";
    for (const Target* r = &t; r; r = r->next_colon) {
        out += t.name;
        out += ':';
        out += separator;
        for (const PrereqLink* p = r->prereqs; p; p = p->next) {
            out += ' ';
            out += p->target->name;
        }
        for (const ShellLine* l = r->commands; l; l = l->next) {
            out += "\n\t";
            out += l->text;
        }
        // Ends the record before the next; the last one is ended by the blank line below.
        if (r->next_colon) out += '\n';
    }
    out += "\n\n";
}

void list_targets(std::string& out) {
    out += "\n*** Targets and commands ***\n";
    const Target* default_target = target_table().default_target;
    for (const Target* t : target_table().index.in_bucket_order()) {
        // Skips targets without a rule line, and names shaped like inference rules, which are left
        // to list_rules. A rule whose suffixes are not in .SUFFIXES shows up in neither section.
        if (t->colons == RuleColons::none || looks_like_rule(t->name)) continue;
        if (t == default_target) out += ">>>>> default_target <<<<<\n";
        list_one_target(out, *t);
    }
}

void list_rules(std::string& out) {
    out += "\n*** Inference rules which are:\n";
    out += "     1) defined by a .from.to target\n";
    out += "     2) reachable based on the suffix order in .SUFFIXES\n";
    out += "        (.to must be *left* of .from).\n";
    out += "\n.SUFFIXES: ";
    const std::vector<std::string>& suffixes = suffix_list().entries;
    for (const std::string& suffix : suffixes) {
        out += suffix;
        out += ' ';
    }
    out += "\n\n";
    // For the suffixes .exe .obj .c this looks up .exe.exe, .obj.exe, .c.exe, .obj.obj, .c.obj and
    // .c.c, but never .obj.c. Pairs without a target are passed over.
    for (std::size_t to = 0; to < suffixes.size(); ++to)
        for (std::size_t from = to; from < suffixes.size(); ++from)
            if (const Target* rule = find_target(suffixes[from] + suffixes[to])) list_one_target(out, *rule);
}

std::string database_listing() {
    std::string out;
    list_macros(out);
    list_directories(out, search_lists_for_listing());
    list_targets(out);
    list_rules(out);
    return out;
}

void print_database() {
    std::string out = database_listing();
    // Output already waiting goes first, so the listing can't overtake it; the second flush sends
    // the listing out before any goal is made.
    console().flush_output();
    console().write_output(out);
    console().flush_output();
}

}  // namespace kivo
