#pragma once

// The large WhatsApp backup that the benchmarks scan: 200,000 messages in 200
// chats, 40 of them groups, with the mix of a long-used phone: 22,200 media
// files, 11,800 starred messages, 8,600 contact cards and 6,800 locations. It
// is made by a child process, so that the figures a benchmark prints are those
// of its own work.
//
// With PARLOWE_BENCH_HEAVY_GB=<size> set (0.5, 1, 2: the gigabytes of its chat
// database) it is a heavy user's backup instead, as a phone of years of use
// holds it: 3,450,000 messages a gigabyte in kHeavyChats chats, written in the
// order they were sent (the chats' rows interleaved), the first chat
// kHeavyLargestShare of them (537,000 at 2 GB), one message in 12.5 with a
// media row (a file, a contact card or a location: 8 %), texts of usual
// lengths.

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
constexpr const char* kHeavySizeVariable = "PARLOWE_BENCH_HEAVY_GB";
constexpr int kHeavyChats = 3000;
constexpr double kHeavyMessagesPerGigabyte = 3450000.0;
constexpr double kHeavyLargestShare = 0.078;
// With PARLOWE_BENCH_HEAVY_TEXTS_ONLY=1 set as well, its messages are texts
// alone, no media file, card or location: a backup almost all chat
// database, whose export's floor is the chat-data check, not the copies.
constexpr const char* kHeavyTextsOnlyVariable = "PARLOWE_BENCH_HEAVY_TEXTS_ONLY";
// The heavy backup's gigabytes in this process's environment, 0 for the usual one.
double heavyGigabytes();
// The chats, the messages of a chat and all messages of the backup made in
// this process's environment.
int chats();
int messagesOfChat(int chat);
long messages();

// Seconds the chat-data check takes over the WhatsApp database of the backup
// in folder, as a restore runs it; negative, with a message on standard
// error, when it does not find it sound.
double checkSeconds(const QString& folder);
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
