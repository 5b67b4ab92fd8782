#pragma once
// File names of the internal commands: a directory part and a
// last component that may hold DOS wildcards.
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

struct NameParts {
    std::string directory;  // up to and including the last `/` or `\`; "" for the current one
    std::string file;
};

NameParts split_dir_name(std::string_view given);

// The names a pattern stands for, each with the pattern's directory part
// in front, sorted. Without wildcards: the name itself when it exists.
// Directories count only when directories_too.
std::vector<std::string> matching_names(std::string_view given, bool directories_too);

bool is_directory(std::string_view name);
bool exists(std::string_view name);

// A directory joined with a name.
std::string in_directory(std::string_view directory, std::string_view name);

}  // namespace kivo
