/*
 * Resolves names to paths by joining each directory of a list with the name and asking whether the
 * result is a regular file. Candidates pass through canonical_path first, so that several
 * spellings of one path meet in one entry of the known-files map. That map is shared through the
 * extension state, remembers misses as well as hits, and may keep a file open until take_held_file
 * moves it out. The count of held files must change together with those handles.
 */
#include "gendep/search.h"

#include <algorithm>
#include <cctype>

#include "gendep/extensions.h"
#include "gendep/gendep_state.h"
#include "platform/fs.h"
#include "shared/names.h"
#include "shared/paths.h"

namespace kivo::gendep {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The path separator of this host.
constexpr char HOST_SEPARATOR = '/';

// The separator a path is written with, as directories are joined here.
char separator_of(std::string_view path) {
    // A mixed path counts as written with `/`: `a\b` gives `\`, while `a\b/c` and a plain `a` give
    // `/`.
    return path.find('\\') != std::string_view::npos && path.find('/') == std::string_view::npos ? '\\' : '/';
}

std::size_t drive_length(std::string_view path) {
    // std::isalpha is undefined for a negative char, which a byte above 127 may be, hence the
    // cast.
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' ? 2 : 0;
}

// Both separators stand for the same thing on this host.
bool same_directory(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    std::string x(a), y(b);
    for (char& c : x)
        if (c == '\\') c = '/';
    for (char& c : y)
        if (c == '\\') c = '/';
    return names_equal(x, y);
}

bool is_current_directory(std::string_view dir) { return dir == "./" || dir == ".\\"; }

}  // namespace

namespace {

// Files held open at once: a small share of what the process may open.
std::size_t held_files_allowed() { return std::min<std::size_t>(128, open_files_allowed() / 8); }

const KnownFile& known_file(const std::string& path, bool will_read) {
    ExtensionState& state = extension_state();
    auto& known = state.known_files;
    // The first question about a path decides its entry. A later call with will_read gets that
    // entry back without an open, so take_held_file can return null and its caller must be ready
    // to open the path itself.
    if (auto it = known.find(path); it != known.end()) return it->second;
    KnownFile file;
    if (will_read && state.held_files < held_files_allowed()) {
        if (std::optional<OpenedFile> opened = file_system().open_if_regular(path)) {
            file.normal = true;
            file.size = opened->status.size;
            file.held = std::move(opened->file);
            ++state.held_files;
            return known.emplace(path, std::move(file)).first->second;
        }
    }
    // Reached without will_read, with no place left for a held file, or when the open gave
    // nothing. A file that exists but could not be opened still counts as normal here.
    auto status = file_system().status_without_time(path);
    file.normal = status && !status->is_directory;
    if (file.normal) file.size = status->size;
    return known.emplace(path, std::move(file)).first->second;
}

}  // namespace

bool is_normal_file(const std::string& path, bool will_read) { return known_file(path, will_read).normal; }

std::unique_ptr<OpenFile> take_held_file(const std::string& path) {
    ExtensionState& state = extension_state();
    auto it = state.known_files.find(path);
    if (it == state.known_files.end() || !it->second.held) return nullptr;
    // The entry stays with its flag and size, so later lookups are still answered from the map.
    // Lowering the count frees a place for another held file, and a second call for this path
    // finds a null handle.
    --state.held_files;
    return std::move(it->second.held);
}

std::optional<std::uint64_t> known_file_size(const std::string& path) {
    auto& known = extension_state().known_files;
    auto it = known.find(path);
    // A path known not to be a normal file gives none instead of 0, which keeps it apart from an
    // empty file.
    if (it == known.end() || !it->second.normal) return std::nullopt;
    return it->second.size;
}

namespace {

const SearchList& current_directory_only() {
    // Static because vpath_dirs_for hands out a reference to it.
    static const SearchList list{make_search_dir(".")};
    return list;
}

}  // namespace

SearchDir make_search_dir(std::string_view directory, bool system) {
    SearchDir dir;
    dir.system = system;
    // Joining nothing to a directory leaves it ending in the separator.
    dir.path = join_directory(directory.empty() ? std::string_view(".") : directory, "");
    return dir;
}

namespace {

std::string undouble_backslashes(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        out += path[i];
        // Pairs are taken from the left, so three backslashes give two and four also give two.
        // Doubled `/` is left alone.
        if (path[i] == '\\' && i + 1 < path.size() && path[i + 1] == '\\') ++i;
    }
    return out;
}

std::string with_separator(std::string path, char separator) {
    for (char& c : path)
        if (is_separator(c)) c = separator;
    return path;
}

}  // namespace

std::string normalise_separators(std::string_view path) {
    // The doubling must go first: once `a\\b` had become `a//b`, undouble_backslashes would no
    // longer see a pair.
    return with_separator(undouble_backslashes(path), HOST_SEPARATOR);
}

std::string normalise_directory_separators(std::string_view path) {
    std::string out = undouble_backslashes(path);
    // Read before the move below; within one call, the argument could be moved from before
    // separator_of looked at it.
    const char separator = separator_of(out);
    return with_separator(std::move(out), separator);
}

namespace {

// Whether canonical_path would leave the path as it is: every separator
// the one it is written with, no runs of them, no "." or ".." component.
bool already_canonical(std::string_view path, std::size_t start, char separator) {
    std::size_t component = start;  // where the current component began
    // The loop runs one step past the last character so that a final component without a separator
    // is checked too.
    for (std::size_t i = start; i <= path.size(); ++i) {
        if (i < path.size() && !is_separator(path[i])) continue;
        std::string_view text = path.substr(component, i - component);
        // A final `.` or `..` fails here although canonical_path then keeps it; that costs the
        // slower rebuild but gives the same text.
        if (text == "." || text == "..") return false;
        if (i < path.size()) {
            if (path[i] != separator) return false;
            // The test on `start` lets the single root separator of `/a` through, where the
            // component before it is empty too.
            if (i > start && text.empty()) return false;  // a run of separators
        }
        component = i + 1;
    }
    return true;
}

}  // namespace

void canonical_path(std::string& path) {
    std::size_t start = drive_length(path);
    char separator = separator_of(path);
    if (already_canonical(path, start, separator)) return;
    bool rooted = start < path.size() && is_separator(path[start]);

    struct Component {
        std::string_view text;
        bool followed;  // by a separator
    };
    std::vector<Component> kept;
    std::string_view rest = std::string_view(path).substr(start);
    std::size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && is_separator(rest[i])) ++i;
        std::size_t end = i;
        while (end < rest.size() && !is_separator(rest[end])) ++end;
        if (end == i) break;
        std::string_view text = rest.substr(i, end - i);
        bool followed = end < rest.size();
        i = end;
        // A `.` or `..` at the very end is kept, so `a/..` comes out unchanged, while
        // `src/../inc//a.h` becomes `inc/a.h`.
        if (followed && text == ".") continue;
        // A kept component ending in a dot is not cancelled, which is what leaves `../../a` whole.
        // Kept texts are not empty, as the break above ensures, so back() has a character to read.
        if (followed && text == ".." && !kept.empty() && kept.back().text.back() != '.') {
            kept.pop_back();
            continue;
        }
        kept.push_back({text, followed});
    }

    // The kept components are views into `path`, so the result is built apart and `path` is
    // replaced last.
    std::string out(path.substr(0, start));
    if (rooted) out += separator;
    for (const Component& c : kept) {
        out += c.text;
        if (c.followed) out += separator;
    }
    path = std::move(out);
}

std::string_view directory_part(std::string_view path) {
    for (std::size_t i = path.size(); i-- > 0;)
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':') return path.substr(0, i + 1);
    return std::string_view();
}

std::string_view extension_of(std::string_view path) {
    for (std::size_t i = path.size(); i-- > 0;) {
        char c = path[i];
        if (c == '.') return path.substr(i);
        // Stops at the directory, so that `a.b/c` has no extension.
        if (c == '\\' || c == '/' || c == ':') break;
    }
    return std::string_view();
}

const SearchList& vpath_dirs_for(std::string_view name) {
    const ExtensionState& state = extension_state();
    std::string_view ext = extension_of(name);
    for (const VpathList& list : state.vpaths)
        if (names_equal(list.ext, ext)) return list.dirs;
    return state.default_vpath ? *state.default_vpath : current_directory_only();
}

bool on_vpath(std::string_view path) {
    std::string_view dir = directory_part(path);
    // A bare name is not on VPATH even when the list holds the current directory; find_along then
    // reports it as here.
    if (dir.empty()) return false;
    for (const SearchDir& d : vpath_dirs_for(path))
        if (same_directory(d.path, dir)) return true;
    return false;
}

namespace {

// normalise_separators(name) appended to `out`, in one pass.
void append_normalised(std::string& out, std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        out += is_separator(c) ? HOST_SEPARATOR : c;
        if (c == '\\' && i + 1 < name.size() && name[i + 1] == '\\') ++i;
    }
}

bool holds_separator(std::string_view path) {
    for (char c : path)
        if (is_separator(c)) return true;
    return false;
}

}  // namespace

// The first directory with a regular file wins. On Found::none, `out` may still hold the last path
// tried, so callers must go by the result.
Found find_along(std::string& out, std::string_view name, const SearchList& dirs, std::size_t first) {
    for (std::size_t i = first; i < dirs.size(); ++i) {
        const SearchDir& dir = dirs[i];
        // canonical_path would drop the `./` as well, but leaving it out spares the rebuild.
        if (is_current_directory(dir.path))
            out.clear();
        else
            out.assign(dir.path);
        append_normalised(out, name);
        // The directory may be written with `\`: `lib\` and `a.h` stay `lib\a.h`, but `lib\` and
        // `sub/a.h` mix both and become `lib/sub/a.h`.
        canonical_path(out);
        // A header of a system directory left out is not read.
        const bool skipped = dir.system && gendep_options().dependency_mode != DEP_SYSTEM;
        if (!is_normal_file(out, !skipped)) continue;
        // Tested before VPATH, so a system header left out is reported as such even if its
        // directory is also on VPATH.
        if (skipped) return Found::system_skipped;
        if (on_vpath(out)) return Found::on_vpath;
        if (holds_separator(out)) return Found::elsewhere;
        return Found::here;
    }
    return Found::none;
}

bool is_absolute_name(std::string_view name) { return starts_with_separator(name.substr(drive_length(name))); }

Found find_file(std::string& out, std::string_view name, const SearchList& dirs, std::size_t first) {
    if (!is_absolute_name(name)) return find_along(out, name, dirs, first);
    out = normalise_separators(name);
    // The open is a test of readability and its result is dropped; nothing is held for
    // take_held_file.
    return is_normal_file(out) && file_system().open(out, OpenMode::read) ? Found::elsewhere : Found::none;
}

Found find_source(std::string& out, std::string_view name) { return find_along(out, name, vpath_dirs_for(name)); }

bool directory_holds(std::string_view directory, std::string_view name) {
    auto entries = file_system().find(directory, name);
    if (!entries) return false;
    for (const DirEntry& entry : *entries)
        if (!entry.status.is_directory) return true;
    return false;
}

}  // namespace kivo::gendep
