#pragma once
// Answers of the file system's status() looked up all at once and held
// for a while: held_status() then answers from them by the position of the
// name looked up, and any change through the file system (or a new
// current directory) forgets them first. Only names found as written are
// held; one that was not is asked about again, so the case-blind match
// still applies to it.
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/fs.h"

namespace kivo {

// Looks up name(0) .. name(count - 1) on up to `threads` threads and holds
// the answers until release_held_statuses(). Returns false, and does
// nothing, while answers are held already.
bool hold_statuses(std::size_t count, const std::function<std::string_view(std::size_t)>& name, unsigned threads);

// The held answer for the name at `position`; nullopt when none is held
// for it (not found as written, released, or another file system in use):
// the file system is then to be asked.
std::optional<FileStatus> held_status(std::size_t position);

// Forgets the answers; a no-op when there are none.
void release_held_statuses();

}  // namespace kivo
