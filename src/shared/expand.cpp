#include "shared/expand.h"

namespace kivo {

// References are not expanded yet: the text comes back as it stands.
std::string expand_text(std::string_view text) { return std::string(text); }

}  // namespace kivo
