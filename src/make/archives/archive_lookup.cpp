#include "make/archives/archive_lookup.h"

#include "make/archives/pvcs.h"
#include "make/archives/tlib.h"
#include "make/reader/special_targets.h"

namespace kivo {

namespace {

// Declaration lines the reader kept rather than handed over are taken at
// the next lookup, in the order they were read.
void take_kept_declarations() {
    ArchiveDeclarations& kept = archive_declarations();
    if (kept.pvcs_texts.empty() && kept.tlib_texts.empty()) return;
    ArchiveDeclarations lines = std::move(kept);
    kept = ArchiveDeclarations{};
    for (const std::string& text : lines.pvcs_texts) pvcs_declare(text);
    for (const std::string& text : lines.tlib_texts) tlib_declare(text);
}

}  // namespace

FileTime pvcs_revision_time(std::string_view name) {
    take_kept_declarations();
    return pvcs_declarations().enabled ? pvcs_time(name) : 0;
}

FileTime tlib_version_time(std::string_view name) {
    take_kept_declarations();
    return tlib_declarations().enabled ? tlib_time(name) : 0;
}

}  // namespace kivo
