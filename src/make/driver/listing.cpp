#include "make/driver/listing.h"

namespace kivo {

// The listing is not written yet.
void print_database() {}

}  // namespace kivo
