/*
 * Asks the PVCS or TLIB reader for a time only while its declarations are enabled, and otherwise
 * answers 0.
 */
#include "make/archives/archive_lookup.h"

#include "make/archives/pvcs.h"
#include "make/archives/tlib.h"

namespace kivo {

FileTime pvcs_revision_time(std::string_view name) { return pvcs_declarations().enabled ? pvcs_time(name) : 0; }

FileTime tlib_version_time(std::string_view name) { return tlib_declarations().enabled ? tlib_time(name) : 0; }

}  // namespace kivo
