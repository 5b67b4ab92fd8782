/*
 * Spreads a batch over helper threads and the caller, which all draw blocks of indexes from one
 * shared counter until it passes the count.
 */
#include "platform/threads.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace kivo {

void for_each_on_threads(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& work) {
    constexpr std::size_t block = WORK_BLOCK;
    std::size_t blocks = (count + block - 1) / block;
    // The caller takes a share too, hence one less on both sides: 130 items make 3 blocks, so even
    // with 8 threads only 2 helpers start.
    std::size_t helpers = std::min<std::size_t>(threads > 0 ? threads - 1 : 0, blocks > 0 ? blocks - 1 : 0);
    std::atomic<std::size_t> next{0};
    auto share = [&] {
        for (;;) {
            // Relaxed order is enough: the atomic add hands each block out once, and join() makes
            // the finished work visible to the caller.
            std::size_t start = next.fetch_add(block, std::memory_order_relaxed);
            if (start >= count) return;
            std::size_t end = std::min(count, start + block);
            for (std::size_t i = start; i < end; ++i) work(i);
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    try {
        for (std::size_t t = 0; t < helpers; ++t) pool.emplace_back(share);
    } catch (const std::system_error&) {
        // No thread to be had: the ones started and this one do it all.
    }
    share();
    for (auto& t : pool) t.join();
}

unsigned hardware_threads() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace kivo
