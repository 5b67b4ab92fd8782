#pragma once
// The verbose listing of the options in force.
namespace kivo::gendep {

void print_option_listing();

}  // namespace kivo::gendep
