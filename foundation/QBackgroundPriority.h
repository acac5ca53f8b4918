#pragma once

// The program's own background work (thumbnails, exports, picture readers)
// runs below its GUI thread, as its media workers do: on a machine busy many
// times over, the scheduler gives the GUI thread a CPU ahead of them.
namespace QBackgroundPriority {

// The nice value of the program's background threads and of its media
// workers' jobs.
constexpr int kBackgroundNice = 10;

// Lowers the calling thread to kBackgroundNice, for good (an unprivileged
// thread cannot raise itself again); once a thread, cheap after.
void lowerThisThread();

} // namespace QBackgroundPriority
