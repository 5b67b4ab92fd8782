#pragma once
// Directory search along VPATH.
#include <string_view>

#include "make/update/targets.h"

namespace kivo {

struct DirSearchState {
    // Set once a directory other than `.` is searched; shell lines then
    // name found files by their found path.
    bool search_paths_used = false;
};

DirSearchState& dir_search_state();

// Builds the search lists from VPATH and VPATH.ext after reading.
void setup_search_paths();

// Finds a file and its time. Returns the record of the file found, or
// nullptr when it was not found; with `create` a record is made (time 0)
// even then.
Target* locate(std::string_view name, bool create);

}  // namespace kivo
