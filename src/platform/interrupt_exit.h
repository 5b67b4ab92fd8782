#pragma once
// Leaving the process from inside an interrupt handler, where only
// async-signal-safe calls may be made: a file named in advance is deleted
// and the process ends at once (buffered output is not flushed).
#include <string_view>

namespace kivo {

// Remembers the file to delete on such an exit, resolved to its host name
// now; an empty name forgets it. Not to be called from a handler.
void set_file_removed_on_interrupt(std::string_view name);

[[noreturn]] void exit_from_interrupt(int status);

}  // namespace kivo
