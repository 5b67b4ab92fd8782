#include "make/update/dirsearch.h"

#include "make/update/filetime.h"

namespace kivo {

DirSearchState& dir_search_state() {
    static DirSearchState state;
    return state;
}

// No search lists yet: files are only looked for where they are named.
void setup_search_paths() {}

// The plain form: the file is looked up under its own name only, once per
// record.
Target* locate(std::string_view name, bool create) {
    Target* target = lookup_target(name, false, 0);
    if (target && target->has_found_path) return target;
    FileTime time = file_time(name);
    if (time == 0 && !create) return nullptr;
    if (!target) target = lookup_target(name, true, 0);
    target->found_path = target->name;
    target->has_found_path = true;
    target->time = time;
    return time != 0 ? target : nullptr;
}

}  // namespace kivo
