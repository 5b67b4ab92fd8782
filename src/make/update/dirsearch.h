#pragma once
// Directory search along VPATH.

namespace kivo {

// Builds the search lists from VPATH and VPATH.ext after reading.
void setup_search_paths();

}  // namespace kivo
