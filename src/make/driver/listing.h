#pragma once
// The -p listing of macros, directories, targets and rules.

namespace kivo {

void print_database();

}  // namespace kivo
