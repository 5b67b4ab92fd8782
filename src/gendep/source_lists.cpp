#include "gendep/source_lists.h"

namespace kivo::gendep {

// Without extension records no word names a source: the lists stay empty.
void build_source_lists(const std::vector<std::string>&) {}

}  // namespace kivo::gendep
