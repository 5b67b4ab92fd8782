#pragma once
// Finding files along directory lists: the VPATH lists, path
// normalisation, and the search of a name with a result that tells where
// it was found (here, elsewhere, on VPATH, or in a system directory that
// the dependency mode leaves out).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs.h"

namespace kivo::gendep {

struct SearchDir {
    std::string path;     // ends in a separator (or `:`)
    bool system = false;  // header directory after "|"
};

using SearchList = std::vector<SearchDir>;

// Where find_along / find_file found a name.
enum class Found {
    none,            // not found
    here,            // in the current directory
    elsewhere,       // in another directory, or an absolute name
    on_vpath,        // in a VPATH directory for its extension
    system_skipped,  // in a system directory, which the dependency mode leaves out
};

// A directory of a search list: the separator is added unless the text
// already ends in `\`, `/` or `:`.
SearchDir make_search_dir(std::string_view directory, bool system = false);

// A doubled backslash becomes one, and every `\` or `/` becomes the path
// separator of this host, `/`.
std::string normalise_separators(std::string_view path);

// For a directory of a VPATH list, which keeps the way it is written: a
// doubled backslash becomes one, and every `\` or `/` becomes the separator
// the text is written with (`\` when it holds no `/`).
std::string normalise_directory_separators(std::string_view path);

// In place, after an optional drive: runs of separators become one, "."
// components are dropped, and "x/.." pairs cancel (a leading ".." stays).
void canonical_path(std::string& path);

// The text up to and including the last separator or drive colon.
std::string_view directory_part(std::string_view path);
// The extension of the last component, dot included; empty when none.
std::string_view extension_of(std::string_view path);

// Whether a path names a file that is not a directory. Files do not come
// or go while gendep runs, and a header is looked up at every include of
// it: each path is asked of the file system once. With `will_read`, the
// caller reads the file soon under the same path: a regular file is then
// opened at once and held for take_held_file (a few at a time).
bool is_normal_file(const std::string& path, bool will_read = false);
// The size a normal file had when is_normal_file first asked about it;
// none when it has not been asked or is not a normal file.
std::optional<std::uint64_t> known_file_size(const std::string& path);
// The file is_normal_file opened for the path, handed over; none when it
// holds none.
std::unique_ptr<OpenFile> take_held_file(const std::string& path);

// What is_normal_file found for a path.
struct KnownFile {
    bool normal = false;
    std::uint64_t size = 0;
    std::unique_ptr<OpenFile> held;  // open for the read that follows
};

// Whether the directory holds a file (not a directory) matching the DOS
// pattern `name`.
bool directory_holds(std::string_view directory, std::string_view name);

// The VPATH directories serving a name's extension: its own list if there
// is one, else the default list.
const SearchList& vpath_dirs_for(std::string_view name);

bool on_vpath(std::string_view path);

// Looks for `name` in each directory of `dirs` from `first` on; `out`
// holds the path when found: the directory as written, then the name with
// its separators normalised.
[[nodiscard]] Found find_along(std::string& out, std::string_view name, const SearchList& dirs, std::size_t first = 0);

// Whether a name starts with a separator, after an optional drive.
bool is_absolute_name(std::string_view name);

// find_along, except that an absolute name is not searched: it is found
// (Found::elsewhere) when it can be read.
[[nodiscard]] Found find_file(std::string& out, std::string_view name, const SearchList& dirs, std::size_t first = 0);

// find_along over the VPATH directories for the name's extension.
[[nodiscard]] Found find_source(std::string& out, std::string_view name);

}  // namespace kivo::gendep
