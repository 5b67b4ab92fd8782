/*
 * Finds the headers each object's source reaches and hangs them on the object as linked dependency
 * nodes. scan_dependencies picks a scanner by the source's extension; scan_in_frame saves the
 * parent file's state, reads the file and hands its text to a line scanner. Each name found goes
 * to resolve_include, which looks it up, adds a node to the current file's list and calls the
 * scanner again for a header not yet scanned. This recursion shares one ScanState, so whatever a
 * nested scan changes must be restored before its parent continues. Results are cached per search
 * list and per header.
 */
#include "gendep/scan.h"

#include <cstdio>
#include <optional>

#include "gendep/at_macro.h"
#include "gendep/cmode.h"
#include "gendep/extensions.h"
#include "gendep/file_names.h"
#include "gendep/gendep_run.h"
#include "gendep/gendep_state.h"
#include "gendep/messages.h"
#include "gendep/streams.h"
#include "gendep/template_reader.h"
#include "gendep/word_list.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "shared/expand.h"
#include "shared/macros.h"
#include "shared/regex.h"
#include "shared/settings.h"
#include "shared/words.h"

namespace kivo::gendep {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view skip_blanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    return text.substr(i);
}

Regex compile_pattern(const std::string& pattern) {
    RegexCompilation compiled = regex_compile(pattern);
    if (compiled.message) gendep_fatal("regex: %s", compiled.message);
    return compiled.regex;
}

// `#include <name>` or `#include "name"`; anything else after the word is
// a name that cannot be found.
void scan_c_include_line(std::string_view line) {
    // Each line is judged alone, so an include inside a block comment or an inactive conditional
    // is followed too.
    line = skip_blanks(line);
    if (line.empty() || line[0] != '#') return;
    line = skip_blanks(line.substr(1));
    // The word up to the next blank must be "include".
    constexpr std::string_view keyword = "include";
    if (line.substr(0, keyword.size()) != keyword) return;
    if (line.size() > keyword.size() && !is_blank(line[keyword.size()])) return;
    line = skip_blanks(line.substr(keyword.size()));
    if (line.empty()) return;
    char open = line[0];
    if (open == '<' || open == '"') {
        char close = open == '<' ? '>' : '"';
        // The search starts at 1 to step over the opening mark, which for a quoted name is also
        // the closing one. For `<a.h> x` end is 4, the name is `a.h` and the shown text `<a.h>`.
        // Without a closing mark the name runs to the end of the line.
        std::size_t end = line.find(close, 1);
        std::string_view name = line.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
        std::string_view shown = line.substr(0, end == std::string_view::npos ? std::string_view::npos : end + 1);
        resolve_include(name, shown, open == '<', scan_lines);
        return;
    }
    std::size_t end = 0;
    while (end < line.size() && !is_blank(line[end])) ++end;
    report_missing(line.substr(0, end), line.substr(0, end));
}

void scan_c_lines(const std::string& text) {
    ScanState& state = scan_state();
    for (std::string_view line : text_lines(text)) {
        ++state.line;
        scan_c_include_line(line);
    }
}

void scan_pattern_lines(const std::string& text) {
    ScanState& state = scan_state();
    // Compiled once per file: nested scans compile their own.
    std::string pattern = expand_text(state.header_pattern);
    // A pattern can be non-empty in the extension record and still expand to nothing; the file
    // then adds no includes.
    if (pattern.empty()) return;
    const Regex regex = compile_pattern(pattern);
    for (std::string_view line : text_lines(text)) {
        ++state.line;
        const std::optional<RegexMatch> found = regex.match(line);
        if (!found) continue;
        std::optional<RegexGroup> group = found->group(1);
        // A match in which the first group took no part names no header.
        if (!group) continue;
        std::string name(line.substr(group->start, group->end - group->start));
        if (name.size() > PATTERN_NAME_MAX) name.resize(PATTERN_NAME_MAX);
        if (name.empty()) continue;
        // A pattern has no delimiters to show and no `<` form, so the name serves as its own shown
        // text and the search starts at the first directory.
        resolve_include(name, name, false, scan_lines);
    }
}

// Without a temporary: the same texts come back source after source.
void assign_or_clear(std::string& to, const std::optional<std::string>& from) {
    if (from)
        to = *from;
    else
        to.clear();
}

// The empty string is padded to the given width: level 2 gives a tab and ten spaces.
void print_indent(unsigned level) { print_output("\t%*s", static_cast<int>(level * 5), ""); }

}  // namespace

ScanState& scan_state() { return gendep_run().scan; }

// For "a\r\nb" the first line ends at 2, next_ becomes 3 and the CR is dropped, leaving "a"; the
// second is "b" with next_ at 4, the text's size. A final LF therefore yields no extra empty line,
// and a CR at the very end with no LF after it is kept.
void TextLines::iterator::take() {
    if (start_ >= text_.size()) {
        // Iterators are compared by start_ alone, so the end position must be exactly the text's
        // size for a walk to stop.
        start_ = text_.size();
        return;
    }
    std::size_t end = text_.find('\n', start_);
    next_ = end == std::string_view::npos ? text_.size() : end + 1;
    if (end == std::string_view::npos) end = text_.size();
    line_ = text_.substr(start_, end - start_);
    if (!line_.empty() && line_.back() == '\r' && end < text_.size()) line_.remove_suffix(1);
}

const SearchList& header_dirs() {
    static const SearchList none;
    const HeaderContext* headers = scan_state().headers;
    return headers ? headers->dirs : none;
}

namespace {

// The key under which the header path's list may be kept for every file
// of the directory of @, made in `key`: false when @ holds white space or
// a reference character, which would make its value more than one plain
// word.
bool directory_key(const std::string& header_path, std::string& key) {
    const Macro* at = macro_find("@");
    if (!at || !at->value) return false;
    const std::string& file = *at->value;
    const char mc = shared_settings().macro_char;
    for (char c : file)
        if (is_white(c) || (mc != '\0' && c == mc)) return false;
    // The length in front keeps different pairs apart: path "ab" with directory "c" gives "2:abc",
    // path "a" with directory "bc" gives "1:abc".
    key = std::to_string(header_path.size());
    key += ':';
    key += header_path;
    key += directory_part(file);
    return true;
}

HeaderContext* header_context(std::string text) {
    ScanState& state = scan_state();
    if (auto it = state.header_contexts.find(text); it != state.header_contexts.end()) return it->second.get();
    auto made = std::make_unique<HeaderContext>();
    bool system = false;
    for (const std::string& word : split_words(text)) {
        // The bar is not a directory itself: in "a | b" only b is marked as a system directory.
        if (word == "|") {
            system = true;
            continue;
        }
        // Directories beyond the limit are dropped without a report.
        if (made->dirs.size() >= HEADER_DIRS_MAX) continue;
        made->dirs.push_back(make_search_dir(word, system));
    }
    HeaderContext* context = made.get();
    state.header_contexts.emplace(std::move(text), std::move(made));
    return context;
}

}  // namespace

void build_header_list() {
    ScanState& state = scan_state();
    if (state.header_path.empty()) {
        state.headers = header_context(std::string());
        return;
    }
    // Macros other than @ stay as they are while files are scanned. An
    // expansion that used @ only through $(@,D) and reported nothing
    // gives the same list for every file of the directory.
    std::string& key = state.directory_key;
    const bool keyed = directory_key(state.header_path, key);
    auto& by_directory = state.header_contexts_by_directory;
    // Files of one directory tend to follow each other, so the last key is compared before the
    // table is searched.
    if (keyed && state.last_directory_context && key == state.last_directory_key) {
        state.headers = state.last_directory_context;
        return;
    }
    if (keyed)
        if (auto it = by_directory.find(key); it != by_directory.end()) {
            state.headers = state.last_directory_context = it->second;
            state.last_directory_key = key;
            return;
        }
    // Both counters are noted before the expansion. If either has moved afterwards, the list is
    // used for this file but not stored by directory, since it may depend on more of @ than the
    // directory, or a report would be lost for later files that skip the expansion.
    const unsigned dynamic_uses = expansion_state().dynamic_uses;
    const std::uint32_t reports = gendep_run().reports;
    state.headers = header_context(expand_text(state.header_path));
    if (keyed && expansion_state().dynamic_uses == dynamic_uses && gendep_run().reports == reports) {
        state.last_directory_key = key;
        state.last_directory_context = state.headers;
        by_directory.emplace(key, state.headers);
    }
}

DependencyNode* scan_in_frame(const std::string& path, const std::function<void(const std::string&)>& read_body) {
    ScanState& state = scan_state();
    if (gendep_options().verbose) {
        print_indent(state.level);
        print_output("%s\n", path.c_str());
    }
    // @ must name this file before build_header_list runs, because the header path may refer to
    // it.
    ScopedAtValue at(path);
    HeaderContext* parent_headers = state.headers;
    build_header_list();
    ++state.level;
    // Moved out rather than copied, since the member is overwritten at once; the parent's name and
    // line are needed again when its later includes are reported.
    std::string parent_file = std::move(state.file);
    unsigned parent_line = state.line;
    DependencyNode* parent_includes = state.includes;
    state.file = path;
    state.line = 0;
    // Each file collects its own list, so the parent's is set aside and the nested scan starts
    // from an empty one.
    state.includes = nullptr;

    if (std::optional<std::string> text = read_text_file(path, known_file_size(path), take_held_file(path)))
        read_body(*text);
    else
        print_system_error(path);

    // Taken before the parent's list goes back in its place. An unreadable file gives a null list,
    // after its system error has been printed.
    DependencyNode* includes = state.includes;
    state.includes = parent_includes;
    state.file = std::move(parent_file);
    state.line = parent_line;
    --state.level;
    state.headers = parent_headers;
    return includes;
}

namespace {

// Where the name leads along the header search list in force: looked up
// once per list; an absolute name is asked of the file system each time.
ResolvedInclude& resolved_include(std::string_view name, bool search_from_second, ResolvedInclude& absolute) {
    const std::size_t first = search_from_second ? 1 : 0;
    const bool is_absolute = is_absolute_name(name);
    ScanState& state = scan_state();
    if (!state.headers) build_header_list();
    HeaderContext& headers = *state.headers;
    // The two starting points have separate tables, because the same name can lead to different
    // files when the first directory is left out.
    auto& known = headers.resolved[first];
    if (!is_absolute)
        if (auto it = known.find(name); it != known.end()) return it->second;
    ResolvedInclude made;
    made.found = find_file(made.path, name, headers.dirs, first);
    if (made.found != Found::none && made.found != Found::system_skipped) {
        canonical_path(made.path);
        made.refused = holds_control_character(made.path);
        if (!made.refused) {
            FileLists& lists = file_lists();
            // A refused path never gets this far, so its listed item stays null; resolve_include
            // returns on the refusal before using it.
            made.listed = (made.found == Found::elsewhere ? lists.exthdrs : lists.hdrs).insert(made.path);
        }
    }
    // Kept in the caller's object instead of the table, so the returned reference stays valid and
    // the next request looks the file up again.
    if (is_absolute) return absolute = std::move(made);
    return known.emplace(std::string(name), std::move(made)).first->second;
}

}  // namespace

void resolve_include(std::string_view name, std::string_view shown_text, bool search_from_second,
                     FileScanner scan_one) {
    ScanState& state = scan_state();
    FileLists& lists = file_lists();
    ResolvedInclude absolute;
    // Valid until the nested scan below, which may add to the same table.
    ResolvedInclude& resolved = resolved_include(name, search_from_second, absolute);
    const Found found = resolved.found;
    if (found == Found::none) {
        report_missing(name, shown_text);
        return;
    }
    if (found == Found::system_skipped) return;
    if (resolved.refused) {
        (void)refused_name(resolved.path, "header");  // the warning at every include
        return;
    }
    // The flag follows the latest include: a header found on VPATH is marked name only, and one
    // later found another way loses the mark.
    auto mark = [found](FileItem* item) {
        if (found == Found::on_vpath)
            item->flags |= FI_NAME_ONLY;
        else
            item->flags &= static_cast<std::uint8_t>(~FI_NAME_ONLY);
    };
    mark(resolved.listed);

    // A node is made for each include even when the header was scanned before; only the children
    // list is shared. Adding at the front gives newest-first order.
    DependencyNode* node = lists.new_node();
    node->next = state.includes;
    state.includes = node;

    FileItem* item = resolved.scanned ? resolved.scanned : lists.scanned_headers.find(resolved.path);
    // If a.h includes b.h and b.h includes a.h, the inner a.h node waits here and later receives
    // the same children as the outer one. The finished structure then contains a loop, which code
    // walking it must allow for.
    if (item && (item->flags & FI_SCANNING)) {
        // Reached again while it is being scanned: no second scan. Its
        // includes are known only when that scan ends.
        node->item = item;
        state.waiting_nodes[item].push_back(node);
        return;
    }
    // The stored children are reused. Under -s this is passed over and the header is scanned
    // again, its deps being replaced by the new list.
    if (item && !gendep_options().slow) {
        node->item = item;
        node->children = item->deps;
        return;
    }
    if (!item) {
        item = lists.scanned_headers.insert(resolved.path);
        mark(item);
    }
    // Set before the nested scan, because the reference may no longer be valid after it.
    resolved.scanned = item;
    node->item = item;
    // A chain of distinct headers would otherwise nest scans until the
    // stack runs out; the limit is the one for included makefiles.
    if (state.level > INCLUDE_DEPTH_MAX)
        gendep_fatal("Include nesting too deep.  Max %d levels", static_cast<int>(INCLUDE_DEPTH_MAX));
    // The flag must cover exactly the nested scan: it is what turns a circular include into a
    // waiting node instead of endless recursion.
    item->flags |= FI_SCANNING;
    DependencyNode* children = scan_one(item->name);
    item->flags &= static_cast<std::uint8_t>(~FI_SCANNING);
    node->children = children;
    item->deps = children;
    if (state.waiting_nodes.empty()) return;
    if (auto waiting = state.waiting_nodes.find(item); waiting != state.waiting_nodes.end()) {
        // All nodes that met the header during its scan get its children now; the entry is then
        // erased so that a later scan of the same header starts with no waiting nodes.
        for (DependencyNode* n : waiting->second) n->children = children;
        state.waiting_nodes.erase(waiting);
    }
}

void report_missing(std::string_view name, std::string_view shown_text) {
    FileList& missing = file_lists().missing_headers;
    // The name is recorded even under -q, and the first report stands for later failures to find
    // the same name from other files.
    if (missing.find(name)) return;
    missing.insert(name);
    const GendepOptions& options = gendep_options();
    if (options.quiet) return;
    const ScanState& state = scan_state();
    std::string shown(shown_text);
    // The verbose form joins the indented listing on standard output; the other is a warning on
    // standard error and so raises the report count.
    if (!options.verbose) {
        gendep_warning("%s (line %u): can't find %s", state.file.c_str(), state.line, shown.c_str());
        return;
    }
    print_indent(state.level);
    print_output("%s (line %u): can't find %s.\n", state.file.c_str(), state.line, shown.c_str());
}

DependencyNode* scan_lines(const std::string& path) {
    bool c_kind = scan_state().kind == ScanKind::c;
    return scan_in_frame(path, c_kind ? scan_c_lines : scan_pattern_lines);
}

void scan_dependencies() {
    const GendepOptions& options = gendep_options();
    if (options.dependency_mode == DEP_NONE) return;
    ScanState& state = scan_state();
    // Done once, before the first source, while begin_c_source and end_c_source below enclose each
    // one.
    if (options.c_mode) prepare_c_predefinitions();
    if (options.verbose) {
        list_extensions();
        print_output("Scanning for dependencies:\n");
    }
    for (FileItem& obj : file_lists().objs) {
        const FileItem* source = obj.source;
        if (!source) continue;
        const ExtensionRecord* record = extension_record_of(source->name);
        if (!record) continue;
        state.kind = (record->flags & EXT_C) ? ScanKind::c : ScanKind::pattern;
        // Only the pattern kind needs a pattern from the extension record; C sources are scanned
        // without one.
        if (state.kind == ScanKind::pattern && (!record->header_pattern || record->header_pattern->empty())) {
            if (options.verbose) {
                print_indent(state.level);
                print_output("%s (skipped)\n", source->name.c_str());
            }
            continue;
        }
        // Both texts must be in place before the scan, since the nested scans read them from the
        // state for every header reached from this source.
        assign_or_clear(state.header_pattern, record->header_pattern);
        assign_or_clear(state.header_path, record->header_path);
        std::string path;
        if (find_source(path, source->name) == Found::none) {
            gendep_warning("missing project source file %s", source->name.c_str());
            continue;
        }
        // C sources outside C-mode take the other branch, where scan_lines reads their include
        // lines without interpreting other directives.
        if (state.kind == ScanKind::c && options.c_mode) {
            begin_c_source();
            obj.deps = scan_c_file(path);
            end_c_source();
        } else {
            obj.deps = scan_lines(path);
        }
    }
    if (options.verbose) print_output("\n");
}

}  // namespace kivo::gendep
