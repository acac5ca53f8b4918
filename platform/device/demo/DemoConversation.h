#pragma once

#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>

#include "DemoChatWriter.h"

// Fills a chat with everyday talk spread over months: short exchanges on some days,
// at believable hours, between the phone's owner and the chat's people. The same seed
// gives the same chat.
class DemoConversation
{
public:
    DemoConversation(DemoChatWriter& writer, qint64 chat, QList<DemoChatWriter::Person> people, quint32 seed);

    // Exchanges from `from` to `until`, one every few days; returns the number of messages.
    int smallTalk(const QDate& from, const QDate& until, int everyDays);
    // A time on that day, after the last message written by this object on it.
    QDateTime at(const QDate& day, int hour, int minute);
    const DemoChatWriter::Person* someone();

private:
    QString fill(QString text);

    DemoChatWriter& m_writer;
    qint64 m_chat;
    QList<DemoChatWriter::Person> m_people;
    QRandomGenerator m_random;
};
