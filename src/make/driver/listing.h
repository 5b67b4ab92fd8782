#pragma once
// The -p listing of macros, directories, targets and rules. Each part
// appends its text to `out`; print_database writes all four to standard
// output.
#include <string>
#include <vector>

#include "make/core/targets.h"
#include "shared/macros.h"

namespace kivo {

// One search list as the directory section shows it: the suffix it
// serves (empty for all other files) and its directories in order.
struct DirectoryList {
    std::string suffix;
    std::vector<std::string> dirs;
};

// The search lists in listing order: the lists with a suffix, then the
// list for all other files.
std::vector<DirectoryList> search_lists_for_listing();

void list_macros(std::string& out);
void list_directories(std::string& out, const std::vector<DirectoryList>& lists);
void list_targets(std::string& out);
void list_rules(std::string& out);

void list_one_macro(std::string& out, const Macro& m);
void list_one_target(std::string& out, const Target& t);

// The whole listing, as print_database writes it.
std::string database_listing();

void print_database();

}  // namespace kivo
