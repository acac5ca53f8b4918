#include "DemoChatWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include "DemoMediaEncoder.h"

using ravel::fixtures::WhatsAppChatStore;

namespace {
// A made-up but fixed "time" part of profile picture names.
const QString kProfileTime = QStringLiteral("1704067200");
} // namespace

DemoChatWriter::DemoChatWriter(const ravel::fixtures::LabDevice& device, const QString& groupDomain,
                               const QString& appDomain)
    : m_device(device)
    , m_groupDomain(groupDomain)
    , m_appDomain(appDomain)
{
    const QString database = m_device.pathOf(groupDomain, QStringLiteral("ChatStorage.sqlite"));
    QDir().mkpath(QFileInfo(database).path());
    QFile::remove(database);
    m_store = std::make_unique<WhatsAppChatStore>(database);
    m_failed = !m_store->isOpen()
        || !m_device.writeFile(appDomain, QStringLiteral("Library/Preferences/%1.plist").arg(appDomain.section('-', 1)),
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict/></plist>\n");
}

qint64 DemoChatWriter::oneToOne(const Person& person)
{
    const qint64 chat = m_store->addChat(person.jid(), person.name, WhatsAppChatStore::OneToOne);
    m_chatJids.insert(chat, person.jid());
    m_store->addPushName(person.jid(), person.name.section(' ', 0, 0));
    writeAvatar(person);
    return chat;
}

qint64 DemoChatWriter::group(const QString& subject, const QString& groupJid, const QList<Person>& members)
{
    const qint64 chat = m_store->addChat(groupJid, subject, WhatsAppChatStore::Group);
    m_chatJids.insert(chat, groupJid);
    for (const Person& person : members) {
        m_members.insert(QString::number(chat) + '/' + person.jid(),
                         m_store->addGroupMember(chat, person.jid(), person.name));
        m_store->addPushName(person.jid(), person.name.section(' ', 0, 0));
        writeAvatar(person);
    }
    return chat;
}

void DemoChatWriter::text(qint64 chat, const Person* from, const QDateTime& when, const QString& text, bool starred)
{
    add(chat, from, when, WhatsAppChatStore::Text, text, starred);
}

void DemoChatWriter::photo(qint64 chat, const Person* from, const QDateTime& when, DemoPictures::Scene scene,
                           const QString& caption)
{
    const QImage image = DemoPictures::photo(scene, QString());
    const QString path = mediaPath(chat, QStringLiteral("jpg"));
    const QString thumb = path.left(path.size() - 3) + QStringLiteral("thumb");
    const QByteArray bytes = DemoPictures::jpeg(image);
    m_failed |= !writeMedia(path, bytes) || !writeMedia(thumb, DemoPictures::jpeg(DemoPictures::thumbnail(image), 70));
    WhatsAppChatStore::Media media;
    media.localPath = path;
    media.thumbnailPath = thumb;
    media.title = caption;
    media.fileSize = bytes.size();
    attach(add(chat, from, when, WhatsAppChatStore::Image, QString()), media);
}

void DemoChatWriter::video(qint64 chat, const Person* from, const QDateTime& when, double seconds,
                           const QString& caption)
{
    const QString path = mediaPath(chat, QStringLiteral("mp4"));
    const QString target = absoluteMediaPath(path);
    QDir().mkpath(QFileInfo(target).path());
    m_failed |= !DemoMediaEncoder::writeVideo(target, 480, 272, seconds, &DemoPictures::paintVideoFrame);
    QImage first(480, 272, QImage::Format_ARGB32);
    DemoPictures::paintVideoFrame(first, 0);
    const QString thumb = path.left(path.size() - 3) + QStringLiteral("thumb");
    m_failed |= !writeMedia(thumb, DemoPictures::jpeg(DemoPictures::thumbnail(first), 70));
    WhatsAppChatStore::Media media;
    media.localPath = path;
    media.thumbnailPath = thumb;
    media.title = caption;
    media.fileSize = QFileInfo(target).size();
    media.duration = seconds;
    attach(add(chat, from, when, WhatsAppChatStore::Video, QString()), media);
}

void DemoChatWriter::voiceNote(qint64 chat, const Person* from, const QDateTime& when, double seconds)
{
    const QString path = mediaPath(chat, QStringLiteral("opus"));
    const QString target = absoluteMediaPath(path);
    QDir().mkpath(QFileInfo(target).path());
    m_failed |= !DemoMediaEncoder::writeVoiceNote(target, seconds);
    WhatsAppChatStore::Media media;
    media.localPath = path;
    media.fileSize = QFileInfo(target).size();
    media.duration = seconds;
    attach(add(chat, from, when, WhatsAppChatStore::Audio, QString()), media);
}

void DemoChatWriter::document(qint64 chat, const Person* from, const QDateTime& when, const QString& fileName,
                              const QString& title, const QStringList& lines)
{
    const QString path = mediaPath(chat, QFileInfo(fileName).suffix());
    const QString target = absoluteMediaPath(path);
    QDir().mkpath(QFileInfo(target).path());
    if (fileName.endsWith(QLatin1String(".pdf")))
        m_failed |= !DemoPictures::writePdf(target, title, lines);
    else
        m_failed |= !writeMedia(path, (title + '\n' + lines.join('\n') + '\n').toUtf8());
    WhatsAppChatStore::Media media;
    media.localPath = path;
    media.title = fileName;
    media.fileSize = QFileInfo(target).size();
    attach(add(chat, from, when, WhatsAppChatStore::Document, QString()), media);
}

void DemoChatWriter::contactCard(qint64 chat, const Person* from, const QDateTime& when, const Person& contact)
{
    WhatsAppChatStore::Media media;
    media.vcardName = contact.name;
    media.vcardString = QStringLiteral("BEGIN:VCARD\nVERSION:3.0\nN:%1;%2;;;\nFN:%3\n"
                                       "TEL;type=CELL;waid=%4:+%4\nEND:VCARD")
                            .arg(contact.name.section(' ', 1), contact.name.section(' ', 0, 0), contact.name,
                                 contact.number);
    attach(add(chat, from, when, WhatsAppChatStore::ContactCard, contact.name), media);
}

void DemoChatWriter::link(qint64 chat, const Person* from, const QDateTime& when, const QString& text,
                          const QString& url, const QString& title)
{
    WhatsAppChatStore::Media media;
    media.url = url;
    media.title = title;
    attach(add(chat, from, when, WhatsAppChatStore::Link, text), media);
}

void DemoChatWriter::location(qint64 chat, const Person* from, const QDateTime& when, double latitude,
                              double longitude, const QString& place)
{
    WhatsAppChatStore::Media media;
    media.latitude = latitude;
    media.longitude = longitude;
    media.title = place;
    attach(add(chat, from, when, WhatsAppChatStore::Location, QString()), media);
}

bool DemoChatWriter::finish()
{
    return m_store->finish() && !m_failed;
}

qint64 DemoChatWriter::add(qint64 chat, const Person* from, const QDateTime& when, int type, const QString& text,
                           bool starred)
{
    WhatsAppChatStore::Message message;
    message.chat = chat;
    message.fromMe = from == nullptr;
    message.date = when;
    message.text = text;
    message.type = type;
    message.starred = starred;
    if (from) {
        message.fromJid = m_chatJids.value(chat).endsWith(QLatin1String("@g.us")) ? m_chatJids.value(chat) : from->jid();
        message.groupMember = m_members.value(QString::number(chat) + '/' + from->jid());
        message.pushName = from->name.section(' ', 0, 0);
    }
    const qint64 id = m_store->addMessage(message);
    m_failed |= id == 0;
    return id;
}

QString DemoChatWriter::mediaPath(qint64 chat, const QString& extension)
{
    const QByteArray seed = (m_groupDomain + QString::number(chat) + '/' + QString::number(++m_mediaCounter)).toUtf8();
    const QByteArray hex = QCryptographicHash::hash(seed, QCryptographicHash::Sha1).toHex();
    const QString id = QStringLiteral("%1-%2-%3-%4-%5")
                           .arg(QString::fromLatin1(hex.mid(0, 8)), QString::fromLatin1(hex.mid(8, 4)),
                                QString::fromLatin1(hex.mid(12, 4)), QString::fromLatin1(hex.mid(16, 4)),
                                QString::fromLatin1(hex.mid(20, 12)));
    return QStringLiteral("Media/%1/%2/%3/%4.%5")
        .arg(m_chatJids.value(chat), QString(QChar(id.at(0))), QString(QChar(id.at(1))), id, extension);
}

QString DemoChatWriter::absoluteMediaPath(const QString& mediaPath) const
{
    return m_device.pathOf(m_groupDomain, QStringLiteral("Message/") + mediaPath);
}

bool DemoChatWriter::writeMedia(const QString& mediaPath, const QByteArray& bytes)
{
    return m_device.writeFile(m_groupDomain, QStringLiteral("Message/") + mediaPath, bytes);
}

void DemoChatWriter::attach(qint64 message, WhatsAppChatStore::Media media)
{
    if (message > 0)
        m_failed |= m_store->addMedia(message, media) == 0;
}

void DemoChatWriter::writeAvatar(const Person& person)
{
    const QString name = QStringLiteral("Media/Profile/%1-%2.thumb").arg(person.number, kProfileTime);
    if (!QFileInfo::exists(m_device.pathOf(m_groupDomain, name)))
        m_failed |= !m_device.writeFile(m_groupDomain, name,
                                        DemoPictures::jpeg(DemoPictures::avatar(person.name, person.colour), 80));
}
