/*
 * Sets the per-packet decode budget, which tests may lower through the environment.
 */
#include "DecodeWatchdog.h"

#include <cstdlib>

namespace ravel {

DecodeWatchdog::DecodeWatchdog()
    : m_budget(kBudget)
{
    const char* set = std::getenv("PARLOWE_DECODE_BUDGET_MS");
    const long milliseconds = set ? std::strtol(set, nullptr, 10) : 0;
    // Only 1 to kBudget minus 1 milliseconds apply; zero, negative, unparsable or larger values
    // keep kBudget.
    if (milliseconds > 0 && milliseconds < kBudget.count())
        m_budget = std::chrono::milliseconds(milliseconds);
}

} // namespace ravel
