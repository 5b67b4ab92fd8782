#include "make/exec/launch.h"

namespace kivo {

// MAKE_TMP is not consulted yet: no temporary files are made.
void evaluate_make_tmp() {}

}  // namespace kivo
