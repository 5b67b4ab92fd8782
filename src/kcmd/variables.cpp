/*
 * Looks up, changes and removes variables in the process-wide environment() without regard to
 * case. Each operation first asks stored_name for the spelling in use and then acts on that exact
 * name, so setting `path` while `Path` exists changes `Path` and adds no second variable.
 */
#include "kcmd/variables.h"

#include "kcmd/line_parse.h"
#include "platform/environment.h"

namespace kivo {
namespace {

// The name as the environment holds it, or none.
std::optional<std::string> stored_name(std::string_view name) {
    if (environment().get(name)) return std::string(name);
    // Reached only without an exact match; among names that differ just in case, the first entry
    // listed wins.
    for (const auto& entry : environment().entries()) {
        size_t eq = entry.find('=');
        if (eq != std::string::npos && equal_folded(std::string_view(entry).substr(0, eq), name))
            return entry.substr(0, eq);
    }
    return std::nullopt;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

}  // namespace

std::optional<std::string> find_variable(std::string_view name) {
    if (name.empty()) return std::nullopt;
    auto stored = stored_name(name);
    if (!stored) return std::nullopt;
    return environment().get(*stored);
}

void set_variable(std::string_view name, std::string_view value) {
    auto stored = stored_name(name);
    environment().set(stored ? *stored : upper(name), value);
}

void unset_variable(std::string_view name) {
    if (auto stored = stored_name(name)) environment().unset(*stored);
}

}  // namespace kivo
