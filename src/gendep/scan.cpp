#include "gendep/scan.h"

namespace kivo {

// No scanner yet: every object keeps an empty include tree.
void scan_dependencies() {}

}  // namespace kivo
