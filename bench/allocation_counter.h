#pragma once
// Counts the allocations of the benchmark executable (its operator new is
// replaced), so that a benchmark can report allocations per item.
#include <cstddef>

namespace kivo {

std::size_t allocations_so_far();

}  // namespace kivo
