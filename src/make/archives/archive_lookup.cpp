#include "make/archives/archive_lookup.h"

namespace kivo {

// No archive declarations are read yet: nothing is ever declared.
FileTime pvcs_revision_time(std::string_view) { return 0; }
FileTime tlib_version_time(std::string_view) { return 0; }

}  // namespace kivo
