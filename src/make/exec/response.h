#pragma once
// Response files for linkers and librarians.

namespace kivo {

// Sets up the .RESPONSE_LINK and .RESPONSE_LIB targets after reading.
void setup_response_targets();

}  // namespace kivo
