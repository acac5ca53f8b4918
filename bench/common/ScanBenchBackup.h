#pragma once

// The large WhatsApp backup that the benchmarks scan: 200,000 messages in 200
// chats with 20,000 media files. It is made by a child process, so that the
// figures a benchmark prints are those of its own work.

#include <QString>
#include <QTemporaryDir>

#include <string>

namespace ScanBenchBackup {

constexpr int kChats = 200;
constexpr int kMessagesPerChat = 1000;
constexpr int kMediaEvery = 10;

// Writes the backup into the folder; false with a message on standard error.
bool make(const std::string& folder);
// Call first in main: with "--make <folder>" the process is the child that
// writes the backup; exitCode then holds its result.
bool isMakeRun(int argc, char** argv, int& exitCode);
// An empty folder becomes a new backup inside the temporary folder, made by
// running the current executable as that child; false when that failed.
bool provide(QString& folder, const QTemporaryDir& temporary);
// A field of /proc/self/status in kB ("VmHWM:", "VmRSS:"); -1 when unreadable.
long processStatusKb(const char* field);

} // namespace ScanBenchBackup
