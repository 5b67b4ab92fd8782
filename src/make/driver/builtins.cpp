#include "make/driver/builtins.h"

#include "platform/environment.h"

namespace kivo {

// The internal macros, the built-in lines and the initialisation-file
// search come with the built-in definitions; nothing is defined yet.
void init_builtins(const char*) {}
void read_init_file(const std::optional<std::string>&) {}

char get_switch_char() { return host_switch_char(); }

}  // namespace kivo
