#pragma once

// The peak of this process's resident memory, as Linux reports it.

#include <QByteArray>
#include <QFile>

#include <climits>

namespace PeakMemory {

// A field of /proc/self/status in kB ("VmHWM:" the peak, "VmRSS:" the resident memory); -1 when unread.
inline long statusKilobytes(const QByteArray& field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// How far the peak rose above what the process held before call, in kB;
// LONG_MAX when the peak could not be reset or read.
template <typename Call>
long grewDuring(Call call)
{
    QFile peak("/proc/self/clear_refs");
    // The peak from here on.
    const bool reset = peak.open(QIODevice::WriteOnly) && peak.write("5") == 1;
    peak.close();
    const long before = statusKilobytes("VmRSS:");
    call();
    const long after = statusKilobytes("VmHWM:");
    return reset && before > 0 && after > 0 ? after - before : LONG_MAX;
}

} // namespace PeakMemory
