#pragma once

// Ends a decode that runs past its budget. FFmpeg's decoders cannot be
// interrupted inside a call, so each packet's decode (the packet sent and the
// frames it gives) is timed on the steady clock, and a packet whose decode
// took longer than the budget ends the decode with an error at its return.
// A file that costs more than any real file a packet is refused there instead
// of being decoded on for minutes.

#include <chrono>

namespace ravel {

class DecodeWatchdog
{
public:
    using Clock = std::chrono::steady_clock;

    // What one packet's decode may take: far above the costliest real packet
    // measured (README, codec section). PARLOWE_DECODE_BUDGET_MS sets it lower
    // for tests; it cannot raise it.
    static constexpr std::chrono::milliseconds kBudget{10000};

    DecodeWatchdog();

    // Runs decode, a call into a decoder, counting its time to the packet
    // under way; false once the packet's decode is past the budget.
    template <typename Decode>
    auto timed(Decode decode)
    {
        const Clock::time_point begun = Clock::now();
        auto result = decode();
        m_spent += Clock::now() - begun;
        return result;
    }
    // A new packet: its decode starts from nothing.
    void nextPacket() { m_spent = Clock::duration::zero(); }
    bool overrun() const { return m_spent > m_budget; }

private:
    Clock::duration m_budget;
    Clock::duration m_spent = Clock::duration::zero();
};

} // namespace ravel
