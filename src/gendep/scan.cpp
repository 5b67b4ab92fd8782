#include "gendep/scan.h"

namespace kivo::gendep {

// No scanner yet: every object keeps an empty include tree.
void scan_dependencies() {}

}  // namespace kivo::gendep
