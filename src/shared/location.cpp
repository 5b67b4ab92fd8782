/*
 * Gives access to the run's current source position and to its pool of kept names, both in
 * shared_run().
 */
#include "shared/location.h"

#include "shared/shared_run.h"

#include <memory>
#include <string>
#include <unordered_set>

namespace kivo {

SourceLocation& current_location() { return shared_run().location; }

const char* keep_name(std::string_view name) { return shared_run().kept_names.emplace(name).first->c_str(); }

}  // namespace kivo
