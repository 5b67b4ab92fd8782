#include "make/reader/deplines.h"

namespace kivo {

// There is no suffix list yet.
void set_suffixes(std::string_view) {}

}  // namespace kivo
