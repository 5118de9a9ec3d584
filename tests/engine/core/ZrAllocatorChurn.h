#pragma once
// Test helper: threads that allocate and free random sizes through one allocator,
// checking that no block is overwritten by another while it lives.

#include "engine/core/ZrAllocator.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

struct ZrAllocatorChurn {
    using Block = std::pair<uint8_t*, uint32_t>;

    uint32_t threads = 4;
    uint32_t operations = 3000; ///< per thread
    uint32_t maxLive = 64;      ///< blocks a thread holds at most
    uint32_t keep = 0;          ///< blocks per thread left alive for the caller to free
    /// Size and alignment of the next request.
    std::function<std::pair<uint32_t, uint32_t>(std::mt19937&)> request = [](std::mt19937& rng) {
        return std::make_pair(1 + uint32_t(rng() % 3000), 16u);
    };

    /// Runs the threads; returns the number of failed allocations and damaged blocks,
    /// and the blocks each thread kept in `kept`.
    int run(ZrAllocator& a, std::vector<Block>& kept) const {
        std::atomic<int> bad{0};
        std::vector<std::vector<Block>> left(threads);
        std::vector<std::thread> workers;
        for (uint32_t t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                std::mt19937 rng(100 + t);
                std::vector<Block>& live = left[t];
                auto release = [&](size_t i) {
                    auto [p, size] = live[i];
                    for (uint32_t k = 0; k < size; ++k)
                        if (p[k] != uint8_t(size)) {
                            bad.fetch_add(1);
                            break;
                        }
                    a.free(p);
                    live[i] = live.back();
                    live.pop_back();
                };
                for (uint32_t op = 0; op < operations; ++op) {
                    if (live.size() >= maxLive || (!live.empty() && rng() % 3 == 0)) {
                        release(rng() % live.size());
                        continue;
                    }
                    auto [size, alignment] = request(rng);
                    auto* p = static_cast<uint8_t*>(a.allocate(size, alignment));
                    if (!p || reinterpret_cast<uintptr_t>(p) % alignment != 0) {
                        bad.fetch_add(1);
                        continue;
                    }
                    std::memset(p, uint8_t(size), size);
                    live.push_back({p, size});
                }
                while (live.size() > keep) release(live.size() - 1);
            });
        for (auto& w : workers) w.join();
        for (auto& live : left) kept.insert(kept.end(), live.begin(), live.end());
        return bad.load();
    }
};
