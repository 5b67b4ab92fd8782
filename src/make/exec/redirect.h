#pragma once
// Redirections written in a command line, applied to make's own handles
// (so that the built-in echo and every child see them) for one line.
#include <string>
#include <vector>

#include "platform/handle_slots.h"

namespace kivo {

// The slots of handles 0-2 for the line being run.
HandleSlots& redirection_slots();

struct LineRedirection {
    int handle;  // 0, 1 or 2
    std::string name;
    bool output;
    bool append;
};

// A command line without its redirections, and the redirections in order.
struct RedirectedLine {
    std::string text;
    std::vector<LineRedirection> redirections;
    bool error_onto_output = false;  // 2>&1, or >&name
};

// Finds the redirections of a line without applying any.
RedirectedLine split_redirections(const std::string& text);

// Applies every redirection in `text` and removes it from the text.
// A file that cannot be opened is fatal ("Can't redir %s").
void redirect(std::string& text);

void undo_redirections();

}  // namespace kivo
