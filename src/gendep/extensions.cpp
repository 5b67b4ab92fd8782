#include "gendep/extensions.h"

namespace kivo {

// No extension records yet: every source is left without a role.
void setup_extensions() {}

}  // namespace kivo
