#pragma once
// Answers of the file system's status() looked up all at once and held
// for a while: status() then answers from them, and any change through
// the file system (or a new current directory) forgets them first. Only
// names found as written are held; one that was not is asked about again,
// so the case-blind match still applies to it.
#include <deque>
#include <string>
#include <vector>

namespace kivo {

// Looks up `names` on up to `threads` threads and holds the answers until
// release_held_statuses(). The strings must live as long as the answers
// are held; `owned_names` keeps alive those that the caller made for the
// purpose. Nothing happens while answers are held already.
void hold_statuses(std::vector<const std::string*> names, std::deque<std::string> owned_names, unsigned threads);

// Forgets the answers; a no-op when there are none.
void release_held_statuses();

}  // namespace kivo
