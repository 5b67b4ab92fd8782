#pragma once
// Scanning every object's source for the headers it includes; the include
// trees end up in the `deps` of the OBJS items.
namespace kivo::gendep {

void scan_dependencies();

}  // namespace kivo::gendep
