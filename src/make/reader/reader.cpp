#include "make/reader/reader.h"

namespace kivo {

// Makefiles are not read yet.
void read_makefile(std::string_view, bool) {}

}  // namespace kivo
