#include "make/update/infer.h"

namespace kivo {

// No inference rules are applied yet.
Target* find_implicit_prereq(Target*) { return nullptr; }

}  // namespace kivo
