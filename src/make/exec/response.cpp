#include "make/exec/response.h"

namespace kivo {

// Response files are not written yet; nothing to set up.
void setup_response_targets() {}

}  // namespace kivo
