#include "make/update/dirsearch.h"

namespace kivo {

// No search lists yet: files are only looked for where they are named.
void setup_search_paths() {}

}  // namespace kivo
