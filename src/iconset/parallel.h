// Running independent jobs on several threads at once.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace icogen::iconset {

// Runs job(index, worker) for each index from 0 to count - 1 once, on up to `workers` threads
// (worker 0 is the calling thread); returns when all are done. A job must not throw.
template <typename Job>
void forEachIndex(std::size_t count, std::size_t workers, const Job& job) {
    workers = std::clamp<std::size_t>(workers, 1, std::max<std::size_t>(count, 1));
    std::atomic<std::size_t> next{0};
    auto work = [&](std::size_t worker) {
        for (std::size_t i = next++; i < count; i = next++) job(i, worker);
    };
    std::vector<std::thread> threads;
    for (std::size_t w = 1; w < workers; ++w) threads.emplace_back(work, w);
    work(0);
    for (std::thread& t : threads) t.join();
}

// The threads for work that keeps the processor busy: one a core.
inline std::size_t coreCount() {
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace icogen::iconset
