#pragma once
// Program launch and temporary names.

namespace kivo {

// Evaluates MAKE_TMP after the makefiles are read.
void evaluate_make_tmp();

}  // namespace kivo
