/*
 * Spreads the indexes 0..n-1 over threads that each pull the next one from a shared atomic
 * counter, so a faster thread takes more items; the caller runs as worker 0 and returns only after
 * joining the others.
 */
#include "common/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace kao {

int DefaultWorkers() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

void ParallelFor(int n, int workers, const std::function<void(int, int)>& work, const Progress& progress)
{
    // With n = 0 the clamp still gives one worker, the caller, whose loop ends at once; 10 workers
    // for 3 items become 3.
    workers = std::max(1, std::min(workers, n));
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::mutex reporting;
    const auto run = [&](int w) {
        for (int i = next++; i < n; i = next++) {
            work(i, w);
            const int d = ++done;
            if (progress) {
                std::lock_guard lock(reporting);
                progress(d, n);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int w = 1; w < workers; ++w) threads.emplace_back(run, w);
    run(0);  // the calling thread is one of the workers
    for (std::thread& t : threads) t.join();
}

}  // namespace kao
