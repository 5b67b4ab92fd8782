#include "gendep/source_lists.h"

namespace kivo {

// Without extension records no word names a source: the lists stay empty.
void build_source_lists(const std::vector<std::string>&) {}

}  // namespace kivo
