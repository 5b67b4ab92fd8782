#pragma once
// Scanning every object's source for the headers it includes; the include
// trees end up in the `deps` of the OBJS items. Holds the frame every file
// scan runs in (the macro @, the header search list, the nesting level),
// the handling of one include, and the line scanners that need no
// preprocessor: `#include` lines of C, and a regular expression for the
// other languages. Lines are read whole, however long. The state is part
// of the current run.
#include <boost/unordered/unordered_flat_map.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gendep/file_items.h"
#include "gendep/search.h"
#include "gendep/text_keys.h"

namespace kivo::gendep {

// Header search lists hold at most this many directories.
inline constexpr std::size_t HEADER_DIRS_MAX = 20;
// Names taken from a pattern's first group are cut to this length.
inline constexpr std::size_t PATTERN_NAME_MAX = 259;

enum class ScanKind { c, pattern };

// Scans one file inside the frame and returns its include list.
using FileScanner = DependencyNode* (*)(const std::string& path);

// Where an include name led along one header search list.
struct ResolvedInclude {
    Found found = Found::none;
    std::string path;             // the canonical path when found
    bool refused = false;         // the path holds a control character
    FileItem* listed = nullptr;   // its HDRS or EXTHDRS item
    FileItem* scanned = nullptr;  // its scanned-headers item, once there is one
};

// A header search list and what names resolved to along it. Files do not
// come or go while gendep runs and the lists and VPATH stay as they are,
// so a name met again along the same list leads where it led before.
struct HeaderContext {
    SearchList dirs;
    // By the name as written, searched from the first directory ([0]) or
    // from the second ([1]).
    boost::unordered_flat_map<std::string, ResolvedInclude, TextHash, TextEqual> resolved[2];
};

struct ScanState {
    // Of the current source, kept for all the headers reached from it.
    ScanKind kind = ScanKind::pattern;
    std::string header_pattern;
    std::string header_path;

    // The header search list of the file being scanned; the lists are
    // kept by the expanded header path text they come from.
    HeaderContext* headers = nullptr;
    boost::unordered_flat_map<std::string, std::unique_ptr<HeaderContext>, TextHash, TextEqual> header_contexts;
    // The lists of header paths whose expansion used @ only for its
    // directory part, by the header path and that directory: every file
    // of the directory gets the same list without expanding it again.
    boost::unordered_flat_map<std::string, HeaderContext*, TextHash, TextEqual> header_contexts_by_directory;
    // The last of them looked up, for the files of one directory in a row,
    // and the room the keys are made in.
    std::string last_directory_key;
    std::string directory_key;
    HeaderContext* last_directory_context = nullptr;
    unsigned level = 0;
    // The file being scanned: its name and line for reports, and its
    // include list so far (newest first).
    std::string file;
    unsigned line = 0;
    DependencyNode* includes = nullptr;

    // A header reached again while its scan has not ended (FI_SCANNING) is
    // not scanned again; its node gets the children once they are known.
    std::unordered_map<const FileItem*, std::vector<DependencyNode*>> waiting_nodes;
};

ScanState& scan_state();

// The header search list in force (empty when none).
const SearchList& header_dirs();

void scan_dependencies();

// The header search list from the header path text, with @ as it is now.
void build_header_list();

// The frame of a file scan: verbose line, @, header list and level are set
// for `read_body`, which gets the file's text (or is not called when the
// file cannot be read), and put back afterwards.
DependencyNode* scan_in_frame(const std::string& path, const std::function<void(const std::string&)>& read_body);

// One include of the file being scanned: found headers go to HDRS or
// EXTHDRS and are scanned once with `scan_one` (every time under -s).
void resolve_include(std::string_view name, std::string_view shown_text, bool search_from_second, FileScanner scan_one);

// "can't find" for a name not reported before (silent under -q).
void report_missing(std::string_view name, std::string_view shown_text);

// The line scanner for the current scan kind.
DependencyNode* scan_lines(const std::string& path);

// The lines of a text, found one by one as they are walked: a CR before
// the LF is dropped.
class TextLines {
public:
    explicit TextLines(std::string_view text) : text_(text) {}

    class iterator {
    public:
        iterator(std::string_view text, std::size_t start) : text_(text), start_(start) { take(); }
        std::string_view operator*() const { return line_; }
        iterator& operator++() {
            start_ = next_;
            take();
            return *this;
        }
        bool operator!=(const iterator& other) const { return start_ != other.start_; }

    private:
        void take();
        std::string_view text_;
        std::size_t start_;      // where the current line begins; the text's size at the end
        std::size_t next_ = 0;   // where the line after it begins
        std::string_view line_;  // the current line
    };

    iterator begin() const { return iterator(text_, 0); }
    iterator end() const { return iterator(text_, text_.size()); }

private:
    std::string_view text_;
};

inline TextLines text_lines(std::string_view text) { return TextLines(text); }

}  // namespace kivo::gendep
