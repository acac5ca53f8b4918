#pragma once

// The large WhatsApp backup that the benchmarks scan: 200,000 messages in 200
// chats, 40 of them groups, with the mix of a long-used phone: 22,200 media
// files, 11,800 starred messages, 8,600 contact cards and 6,800 locations. It
// is made by a child process, so that the figures a benchmark prints are those
// of its own work.

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

namespace ScanBenchBackup {

constexpr int kChats = 200;
constexpr int kMessagesPerChat = 1000;
// Every fifth chat is a group, of kGroupMembers people.
constexpr int kGroupEvery = 5;
constexpr int kGroupMembers = 8;
// Per chat: the media files, contact cards and locations, and one message in
// kStarredEvery starred.
constexpr int kMediaPerChat = 111;
constexpr int kCardsPerChat = 43;
constexpr int kLocationsPerChat = 34;
constexpr int kStarredEvery = 17;
// With PARLOWE_BENCH_LARGEST_CHAT=<n> set, the first chat holds n messages
// instead (a heavy user's longest chat), one in kLongChatMediaEvery a media
// file, kLongChatSecondsApart apart (96 a day, so a long chat spans years of
// days, as such a chat does).
constexpr const char* kLargestChatVariable = "PARLOWE_BENCH_LARGEST_CHAT";
constexpr int kLongChatMediaEvery = 12;
constexpr int kLongChatSecondsApart = 900;
// The messages of a chat of the backup made in this process's environment.
int messagesOfChat(int chat);

// Writes the backup into the folder; false with a message on standard error.
bool make(const std::string& folder);

// The benchmark proper: the backup's folder and the flags it was given.
using Benchmark = std::function<int(const QString& folder, const QStringList& flags)>;
// The whole of a benchmark's main. With "--make <folder>" the process is the
// child that writes the backup and does only that. Otherwise the flags named
// are taken out of the arguments, and the benchmark runs in an application
// over the folder the first remaining argument names or, without one, over a
// new backup in a temporary folder, made by running this executable as that
// child. Returns the exit code.
// makeApplication makes the application the benchmark runs in (one with
// widgets, say); without it a QCoreApplication.
using ApplicationMaker = std::function<std::unique_ptr<QCoreApplication>(int& argc, char** argv)>;
int run(int argc, char** argv, const QStringList& flags, const Benchmark& benchmark,
        const ApplicationMaker& makeApplication = {});

} // namespace ScanBenchBackup
