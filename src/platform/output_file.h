#pragma once
// A file of output (a compilation database, a graph) written in one step:
// a reader sees the old contents or the new, never a part.
#include <string_view>

namespace kivo {

// Writes `contents` to a new file made exclusively in the directory of
// `name` and puts it in place: an existing regular file is replaced by
// FileReplacement (keeping its mode; a symbolic link is followed), a
// missing one is linked into place, so that a file someone else made
// meanwhile is never overwritten.
// False (errno set, nothing left behind) when a step fails.
bool write_output_file(std::string_view name, std::string_view contents);

}  // namespace kivo
