#pragma once

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <memory>

#include "DemoPictures.h"
#include "LabDevice.h"
#include "WhatsAppChatStore.h"

// Writes the chats of one WhatsApp app of a demo device: the chat store and every media
// file in its place under "Message/Media/", with names that are the same at every run.
class DemoChatWriter
{
public:
    struct Person
    {
        QString name;
        QString number; // digits only, a number reserved for fiction
        QColor colour;
        QString jid() const { return number + QStringLiteral("@s.whatsapp.net"); }
    };

    DemoChatWriter(const ravel::fixtures::LabDevice& device, const QString& groupDomain, const QString& appDomain);

    qint64 oneToOne(const Person& person);
    qint64 group(const QString& subject, const QString& groupJid, const QList<Person>& members);

    // Each message comes from `from`, or from the phone's owner when it is null.
    void text(qint64 chat, const Person* from, const QDateTime& when, const QString& text, bool starred = false);
    void photo(qint64 chat, const Person* from, const QDateTime& when, DemoPictures::Scene scene,
               const QString& caption);
    void video(qint64 chat, const Person* from, const QDateTime& when, double seconds, const QString& caption);
    void voiceNote(qint64 chat, const Person* from, const QDateTime& when, double seconds);
    void document(qint64 chat, const Person* from, const QDateTime& when, const QString& fileName,
                  const QString& title, const QStringList& lines);
    void contactCard(qint64 chat, const Person* from, const QDateTime& when, const Person& contact);
    void link(qint64 chat, const Person* from, const QDateTime& when, const QString& text, const QString& url,
              const QString& title);
    void location(qint64 chat, const Person* from, const QDateTime& when, double latitude, double longitude,
                  const QString& place);

    // Writes the store; false when anything failed on the way.
    bool finish();

private:
    qint64 add(qint64 chat, const Person* from, const QDateTime& when, int type, const QString& text,
               bool starred = false);
    // "Media/<chat JID>/<x>/<y>/<id>.<extension>", the same for the same sequence of calls.
    QString mediaPath(qint64 chat, const QString& extension);
    bool writeMedia(const QString& mediaPath, const QByteArray& bytes);
    QString absoluteMediaPath(const QString& mediaPath) const;
    void attach(qint64 message, ravel::fixtures::WhatsAppChatStore::Media media);
    void writeAvatar(const Person& person);

    ravel::fixtures::LabDevice m_device;
    QString m_groupDomain;
    QString m_appDomain;
    std::unique_ptr<ravel::fixtures::WhatsAppChatStore> m_store;
    QHash<qint64, QString> m_chatJids;
    QHash<QString, qint64> m_members; // "<chat>/<jid>" -> group member
    int m_mediaCounter = 0;
    bool m_failed = false;
};
