#pragma once

// Runs one piece of work on several threads at once, the caller's among them,
// and returns when all are done. The work shares out its items itself (an
// atomic index, say).

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace ravel {

namespace WorkerThreads {

// At most maxThreads threads, no more than the machine's cores or the items.
template <typename Work>
void run(std::size_t items, unsigned maxThreads, Work work)
{
    const std::size_t threads =
        std::min<std::size_t>({maxThreads, std::max(1u, std::thread::hardware_concurrency()), std::max<std::size_t>(1, items)});
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace WorkerThreads

} // namespace ravel
