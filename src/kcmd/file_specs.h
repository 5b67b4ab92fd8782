#pragma once
// File specifications of the internal commands: a directory part and a
// last component that may hold DOS wildcards.
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

struct SpecParts {
    std::string directory;  // up to and including the last `/` or `\`; "" for the current one
    std::string file;
};

SpecParts split_spec(std::string_view spec);

// The names a spec stands for, each with the spec's directory part in
// front, sorted. Without wildcards: the spec itself when it exists.
// Directories count only when directories_too.
std::vector<std::string> matching_names(std::string_view spec, bool directories_too);

bool is_directory(std::string_view name);
bool exists(std::string_view name);

// The spec's directory joined with a name.
std::string in_directory(std::string_view directory, std::string_view name);

}  // namespace kivo
