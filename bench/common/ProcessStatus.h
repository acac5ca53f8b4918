#pragma once

// Memory and CPU figures of the running benchmark, as Linux reports them.
namespace ProcessStatus {

// A field of /proc/self/status in kB ("VmHWM:" the peak, "VmRSS:" the current
// resident memory); -1 when unreadable.
long kilobytes(const char* field);

// The bytes malloc has handed out and not had back, in kB; -1 where the C
// library does not tell.
long heapInUseKilobytes();

// The CPU time (user and system) the process and all its threads have spent, in
// seconds: a figure the machine's load changes far less than the wall time.
double cpuSeconds();

} // namespace ProcessStatus
