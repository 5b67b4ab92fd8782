#pragma once
// The verbose listing of the options in force.
namespace kivo {

void print_option_listing();

}  // namespace kivo
