#pragma once

#include <QColor>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>

#include "DemoPictures.h"
#include "LabChatStore.h"

// Writes the chats of one app of a demo device through the app's store writer: the
// messages, their files drawn or encoded here, and the profile pictures and thumbnails
// where the app keeps them; files are named the same at every run.
class DemoChatWriter
{
public:
    struct Person
    {
        QString name;
        // The app's id: the digits of a number reserved for fiction (WhatsApp, Viber),
        // a LINE id or a Kik user name.
        QString id;
        QColor colour;
    };

    // category: DEVDATA_CATEGORY_* of the app; appDomain gets the app's preferences file.
    DemoChatWriter(const ravel::fixtures::LabDevice& device, std::uint64_t category, const QString& appDomain);

    qint64 oneToOne(const Person& person);
    // groupId: the group's id without the app's decoration.
    qint64 group(const QString& subject, const QString& groupId, const QList<Person>& members);

    // Each message comes from `from`, or from the phone's owner when it is null. A kind the
    // app does not have makes finish() fail.
    void text(qint64 chat, const Person* from, const QDateTime& when, const QString& text, bool starred = false);
    // A service line, such as someone joining a group.
    void event(qint64 chat, const Person* from, const QDateTime& when, const QString& text);
    void photo(qint64 chat, const Person* from, const QDateTime& when, DemoPictures::Scene scene,
               const QString& caption);
    void sticker(qint64 chat, const Person* from, const QDateTime& when, DemoPictures::Sticker sticker);
    void video(qint64 chat, const Person* from, const QDateTime& when, double seconds, const QString& caption);
    void voiceNote(qint64 chat, const Person* from, const QDateTime& when, double seconds);
    void document(qint64 chat, const Person* from, const QDateTime& when, const QString& fileName,
                  const QString& title, const QStringList& lines);
    void contactCard(qint64 chat, const Person* from, const QDateTime& when, const Person& contact);
    void link(qint64 chat, const Person* from, const QDateTime& when, const QString& text, const QString& url,
              const QString& title);
    void location(qint64 chat, const Person* from, const QDateTime& when, double latitude, double longitude,
                  const QString& place);
    void call(qint64 chat, const Person* from, const QDateTime& when, double seconds, bool video);

    // Writes the app's databases; false when anything failed on the way.
    bool finish();

private:
    using Kind = ravel::fixtures::ChatStoreWriter::Kind;
    using Message = ravel::fixtures::ChatStoreWriter::Message;

    // A message of kind, or false (and a failure) when the app does not have the kind.
    bool start(Message& message, Kind kind, qint64 chat, const Person* from, const QDateTime& when);
    const ravel::fixtures::ChatStoreWriter::Person& personOf(const Person& person);
    // A made-up unique file name, the same for the same sequence of calls.
    QString newFileName(const QString& extension);
    // Adds a message with its file, and a thumbnail of picture where the app keeps one.
    void addWithFile(Message message, const QByteArray& bytes, const QImage& picture = QImage());
    void writeAvatar(const Person& person);

    ravel::fixtures::LabChatStore m_store;
    std::uint64_t m_category;
    QString m_seed;
    std::map<QString, ravel::fixtures::ChatStoreWriter::Person> m_people; // by id; messages point to them
    QSet<QString> m_avatars;
    int m_fileCounter = 0;
    bool m_failed = false;
};
