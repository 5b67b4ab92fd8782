#pragma once
// make's answers to macro expansion: `$?` and `$^` from the target
// records, found paths of targets for shell lines, and whether directory
// search is in use.

namespace kivo {

// Installs make's host for expand_text and expand_command; called once at
// start-up.
void install_make_expansion_host();

}  // namespace kivo
