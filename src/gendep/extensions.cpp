#include "gendep/extensions.h"

namespace kivo::gendep {

// No extension records yet: every source is left without a role.
void setup_extensions() {}

}  // namespace kivo::gendep
