/*
 * Fills SRCS and then derives OBJS from it, both in the shared file lists. Project words are gone
 * through twice: plain words add sources, then words starting with `^` remove them, so an
 * exclusion works wherever it stands among the words. Without words, the sources of the current
 * directory are taken. Additions go through SourceAdder, which settles which of several sources
 * for one object stays. OBJS comes last because its items point back into SRCS.
 */
#include "gendep/source_lists.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <algorithm>
#include <cstdio>

#include "gendep/extensions.h"
#include "gendep/file_items.h"
#include "gendep/file_names.h"
#include "gendep/gendep_state.h"
#include "gendep/messages.h"
#include "gendep/search.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/wildcard.h"
#include "shared/names.h"
#include "shared/settings.h"

namespace kivo::gendep {
namespace {

// Directory searches give names in lower case.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

bool is_source(std::string_view name) {
    const ExtensionRecord* r = extension_record_of(name);
    return r && r->type == EXT_TYPE_SOURCE;
}

// The name part with the build extension in place of its own.
std::string object_name(std::string_view path) {
    // The directory is dropped, so `a/x.c` and `b/x.c` make the same object and compete in
    // SourceAdder.
    std::string_view name = name_part(path);
    const ExtensionRecord* r = extension_record_of(name);
    if (!r || !r->build) return std::string(name);
    return std::string(name.substr(0, name.size() - extension_of(name).size())) + r->build->ext;
}

// The last place of an extension in the suffix list, -1 when absent.
long suffix_rank(std::string_view ext) {
    const std::vector<std::string>& suffixes = gendep_state().suffixes;
    // Searched from the end, so a repeated suffix takes its later place: in `.c .cpp .c`, `.c`
    // ranks 2.
    for (std::size_t i = suffixes.size(); i-- > 0;)
        if (names_equal(suffixes[i], ext)) return static_cast<long>(i);
    return -1;
}

// Adds sources to SRCS; of two sources that make one object, the one
// whose extension comes later in the suffix list stays.
class SourceAdder {
public:
    explicit SourceAdder(std::size_t expected = 0) { by_object_.reserve(expected); }

    void add(const std::string& name) {
        if (refused_name(name, "source")) return;
        std::string key = object_name(name);
        if (shared_settings().ignore_case)
            for (char& c : key) c = fold_case(c);
        FileList& srcs = file_lists().srcs;
        // A new key holds null just until the insert below; the early return is for keys that
        // already have an item.
        auto [it, fresh] = by_object_.try_emplace(std::move(key), nullptr);
        if (!fresh) {
            long incoming = suffix_rank(extension_of(name));
            long existing = suffix_rank(extension_of(it->second->name));
            // With suffixes `.c .cpp`, `x.cpp` (1) replaces `x.c` (0), and `x.c` coming second is
            // dropped. An incoming extension not in the list loses, a listed one replaces an
            // unlisted one, and on equal rank the newcomer replaces the earlier source.
            if (incoming < 0 || (existing >= 0 && incoming < existing)) return;
            // The name is copied because it belongs to the item being removed.
            srcs.remove(std::string(it->second->name));
        }
        it->second = srcs.insert(name);
    }

private:
    boost::unordered_flat_map<std::string, FileItem*> by_object_;
};

struct Matches {
    // Can be true while `paths` is empty, when the files found are not sources; add_project_words
    // then neither warns nor adds the word itself.
    bool any = false;                // the search found files
    std::vector<std::string> paths;  // those of them that are sources
};

// The files a project word names: its directory part followed by each
// name found.
Matches search_word(std::string_view word) {
    Matches matches;
    std::string_view dir = directory_part(word);
    std::string_view pattern = word.substr(dir.size());
    if (!has_wildcards(pattern)) {
        // One name: no need to list the whole directory.
        std::string path = std::string(dir) + lower(pattern);
        // Asked before the lookup, since the answer decides whether the file is opened for
        // reading. The lookup uses the word as written, but the path listed has its name part in
        // lower case.
        const bool source = is_source(path);
        // A source found as it is written is read under that name.
        if (!is_normal_file(std::string(word), source && path == word)) return matches;
        matches.any = true;
        if (source) matches.paths.push_back(std::move(path));
        return matches;
    }
    std::vector<std::string> names;
    if (auto entries = file_system().find(dir, pattern)) {
        for (const DirEntry& entry : *entries)
            if (!entry.status.is_directory) names.push_back(lower(entry.name));
        // Sorted so that the order of SRCS, and which source wins on equal rank, does not depend
        // on the order the directory gives.
        std::sort(names.begin(), names.end());
    }
    matches.any = !names.empty();
    for (const std::string& name : names) {
        std::string path = std::string(dir) + name;
        if (is_source(path)) matches.paths.push_back(std::move(path));
    }
    return matches;
}

std::string listed_name(const std::string& path, bool strip) { return strip ? std::string(name_part(path)) : path; }

void add_project_words(const std::vector<std::string>& words) {
    file_lists().srcs.reserve(words.size());
    SourceAdder adder(words.size());
    for (const std::string& word : words) {
        if (!word.empty() && word[0] == '^') continue;
        bool strip = on_vpath(word);
        Matches matches = search_word(word);
        for (const std::string& path : matches.paths) adder.add(listed_name(path, strip));
        if (matches.any) continue;
        // A plain word that matched no file is still added if its extension is a source's; a
        // pattern has no name to add, so it gets a warning.
        if (has_wildcards(name_part(word)))
            gendep_warning("no project source files match %s", word.c_str());
        else if (is_source(word))
            adder.add(listed_name(word, strip));
    }
    FileList& srcs = file_lists().srcs;
    // Runs after all additions, so `^old.c *.c` leaves out `old.c` too. The adder's map is not
    // updated by these removals, so nothing may be added through it afterwards. A source that lost
    // its object to an excluded one does not come back.
    for (const std::string& word : words) {
        if (word.empty() || word[0] != '^') continue;
        std::string excluded = word.substr(1);
        bool strip = on_vpath(excluded);
        Matches matches = search_word(excluded);
        for (const std::string& path : matches.paths) srcs.remove(listed_name(path, strip));
        if (!matches.any && !has_wildcards(name_part(excluded)) && is_source(excluded))
            srcs.remove(listed_name(excluded, strip));
    }
}

void add_current_directory() {
    auto entries = file_system().find("", "*.*");
    if (!entries) return;
    std::vector<std::string> names;
    for (const DirEntry& entry : *entries)
        if (!entry.status.is_directory) names.push_back(lower(entry.name));
    std::sort(names.begin(), names.end());
    SourceAdder adder;
    for (const std::string& name : names)
        if (is_source(name)) adder.add(name);
}

void derive_objects() {
    FileLists& lists = file_lists();
    lists.objs.reserve(lists.srcs.size());
    for (FileItem& src : lists.srcs) {
        ExtensionRecord* r = extension_record_of(src.name);
        if (!r) continue;
        // Marked before the build test, so that an extension without an object counts as listed
        // too.
        r->flags |= EXT_LISTED;
        if (!r->build) continue;
        // The object keeps the address of its source item, so SRCS must be complete by now.
        lists.objs.insert(object_name(src.name))->source = &src;
    }
}

}  // namespace

void build_source_lists(const std::vector<std::string>& project_words) {
    const bool verbose = gendep_options().verbose;
    if (verbose) {
        print_output("\n.SUFFIXES used for priority of source extension:\n\t");
        const std::vector<std::string>& suffixes = gendep_state().suffixes;
        if (suffixes.empty()) print_output(" none!");
        for (const std::string& s : suffixes) print_output(" %s", s.c_str());
        print_output("\n\n");
        print_output("Building SRCS list ... ");
        // The progress line has no line feed yet; the flush hands it on before the work starts.
        console().flush_output();
    }
    if (project_words.empty())
        add_current_directory();
    else
        add_project_words(project_words);
    derive_objects();
    if (verbose) print_output("done\n\n");
}

}  // namespace kivo::gendep
