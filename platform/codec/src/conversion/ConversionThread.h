#pragma once

// A converter or a merger, run on a thread of its own: what that thread
// shares with its callers, where the conversion stands and how far it got.

#include <atomic>
#include <cstdint>

namespace ravel {

class ConversionThread
{
public:
    // Answered by a call asked for something the conversion cannot do.
    static constexpr int kRefused = -2;

    bool pause();
    bool resume();

    bool running() const { return m_running; }
    bool paused() const { return m_paused; }
    bool finished() const { return m_finished; }
    bool stopped() const { return m_stopped; }
    // False when writing the output failed.
    bool succeeded() const { return !m_failed; }
    // Microseconds written of the total, the total never 0.
    void progress(int64_t* done, int64_t* total) const;

protected:
    ConversionThread() = default;
    ~ConversionThread() = default;

    // For the worker: waits while paused; false once a stop was asked.
    bool waitWhilePaused() const;

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_failed{false};
    std::atomic<int64_t> m_done{0};
    std::atomic<int64_t> m_total{0};
};

// The progress the C calls give: (0, 1) without a conversion.
void reportProgress(const ConversionThread* conversion, int64_t* done, int64_t* total);

} // namespace ravel
