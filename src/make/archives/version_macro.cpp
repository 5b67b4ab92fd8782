#include "make/archives/version_macro.h"

#include <string>

#include "shared/macros.h"

namespace kivo {

void set_version_macro(std::string_view text) {
    Macro* macro = macro_lookup("&", true);
    // make's start-up creates it; a lookup before that still has a record.
    if (!macro) macro = macro_define("&", std::nullopt, MF_DYNAMIC | MF_HIDDEN, PREC_INTERNAL);
    macro->value = std::string(text);
}

}  // namespace kivo
