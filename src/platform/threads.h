#pragma once
// A few threads for a batch of independent work items.
#include <cstddef>
#include <functional>

namespace kivo {

// The items one thread takes at a time: a batch of at most this many runs
// on the calling thread alone.
inline constexpr std::size_t WORK_BLOCK = 64;

// Calls work(i) for every i below `count`, on up to `threads` threads
// (the calling one among them), and returns when all are done. Items are
// handed out in blocks so that neighbours stay on one thread.
void for_each_on_threads(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& work);

// The number of threads the hardware runs at once; at least 1.
unsigned hardware_threads();

}  // namespace kivo
