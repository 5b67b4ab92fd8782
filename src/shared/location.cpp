#include "shared/location.h"

#include <memory>
#include <string>
#include <unordered_set>

namespace kivo {

SourceLocation& current_location() {
    static SourceLocation location;
    return location;
}

const char* keep_name(std::string_view name) {
    static std::unordered_set<std::string> kept;
    return kept.emplace(name).first->c_str();
}

}  // namespace kivo
