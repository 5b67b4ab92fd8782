#pragma once
// Redirections written in a command line, applied to make's own handles
// (so that the built-in echo and every child see them) for one line.
#include <string>

#include "platform/handle_slots.h"

namespace kivo {

// The slots of handles 0-2 for the line being run.
HandleSlots& redirection_slots();

// Applies every redirection in `text` and removes it from the text.
// A file that cannot be opened is fatal ("Can't redir %s").
void redirect(std::string& text);

void undo_redirections();

}  // namespace kivo
