/*
 * Splits names at the last slash and asks file_system() what they stand for. Commands expand a
 * name with matching_names() and build new ones with in_directory(). Nothing is kept here between
 * calls.
 */
#include "kcmd/file_matching.h"

#include <algorithm>

#include "platform/fs.h"
#include "platform/wildcard.h"

namespace kivo {

NameParts split_dir_name(std::string_view given) {
    // Both slashes count: `a\b/c.txt` gives `a\b/` and `c.txt`, which joined give the name back.
    size_t slash = given.find_last_of("/\\");
    if (slash == std::string_view::npos) return {"", std::string(given)};
    return {std::string(given.substr(0, slash + 1)), std::string(given.substr(slash + 1))};
}

std::vector<std::string> matching_names(std::string_view given, bool directories_too) {
    std::vector<std::string> names;
    NameParts parts = split_dir_name(given);
    // Only the last component is expanded; wildcards in the directory part are passed on as they
    // are.
    if (!has_wildcards(parts.file)) {
        auto status = file_system().status(given);
        if (status && (directories_too || !status->is_directory)) names.emplace_back(given);
        return names;
    }
    auto entries = file_system().find(parts.directory, parts.file);
    if (!entries) return names;
    for (const auto& entry : *entries)
        if (directories_too || !entry.status.is_directory) names.push_back(parts.directory + entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

bool is_directory(std::string_view name) {
    auto status = file_system().status(name);
    return status && status->is_directory;
}

bool exists(std::string_view name) { return file_system().status(name).has_value(); }

std::string in_directory(std::string_view directory, std::string_view name) {
    std::string out(directory);
    // An empty directory gets no slash, because `/name` would point to the root.
    if (!out.empty() && out.back() != '/' && out.back() != '\\') out += '/';
    out += name;
    return out;
}

}  // namespace kivo
