/*
 * Builds one app's chats on a lab device. Each public message call fills a store-writer Message,
 * checks that the app supports the message's kind, and hands it to the LabChatStore. Kinds that
 * carry a file also get that file, drawn or encoded here. People are registered once by id in
 * m_people, and messages point at those entries. Each person's profile picture is written at most
 * once. A failure only sets m_failed, so later calls still run and finish() reports the whole run.
 * Media file names come from a hash of the device folder, the category and a running count.
 */
#include "DemoChatWriter.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "DemoMediaEncoder.h"
#include "ravel_chat_data.h"

using ravel::fixtures::AppFile;
using ravel::fixtures::ChatStoreWriter;

namespace {

// The size of every demo video. The same pair goes to the encoder and to the QImage that video()
// paints for the thumbnail, so the thumbnail's source matches the encoded frames.
constexpr int kVideoWidth = 480;
constexpr int kVideoHeight = 272;

// toStdString gives UTF-8, the form the store writer's std::string fields receive.
std::string textOf(const QString& text)
{
    return text.toStdString();
}

// The bytes of a file that write() makes at the path it is given.
QByteArray madeFile(const QString& name, const std::function<bool(const QString& path)>& write)
{
    // QTemporaryDir deletes the scratch folder and its file when it goes out of scope, so the
    // bytes must be read before returning.
    QTemporaryDir scratch;
    const QString path = scratch.filePath(name);
    QFile file(path);
    // An invalid scratch folder, a false from write() or an unreadable file each give an empty
    // array. addWithFile counts an empty array as a failure of the run.
    return scratch.isValid() && write(path) && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// m_seed is the last part of the device folder's path, a slash and the category number. So two
// apps on one device, or one app on two devices, draw different file names.
DemoChatWriter::DemoChatWriter(const ravel::fixtures::LabDevice& device, std::uint64_t category,
                               const QString& appDomain)
    : m_store(device, category)
    , m_category(category)
    , m_seed(QFileInfo(device.folder()).fileName() + '/' + QString::number(category))
{
    // section('-', 1) keeps everything after the first dash, so "AppDomain-com.viber" gives
    // "Library/Preferences/com.viber.plist". A failed write is kept in m_failed and only shows in
    // finish().
    const QString preferences = QStringLiteral("Library/Preferences/%1.plist").arg(appDomain.section('-', 1));
    m_failed = !device.writeFile(appDomain, preferences,
                                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<plist version=\"1.0\"><dict/></plist>\n");
}

// emplace leaves an existing entry untouched, so the first name given for an id is the one kept.
// std::map does not move its nodes on insertion, so the returned reference stays valid for the
// message.from pointers that start() stores.
const ChatStoreWriter::Person& DemoChatWriter::personOf(const Person& person)
{
    return m_people.emplace(person.id, ChatStoreWriter::Person{textOf(person.id), textOf(person.name)})
        .first->second;
}

// writeAvatar also registers the person through personOf. The returned chat id is what every later
// message call takes as chat.
qint64 DemoChatWriter::oneToOne(const Person& person)
{
    writeAvatar(person);
    return m_store.writer().addOneToOne(personOf(person));
}

// Members are registered and drawn in list order. The phone's owner is never in this list.
qint64 DemoChatWriter::group(const QString& subject, const QString& groupId, const QList<Person>& members)
{
    std::vector<ChatStoreWriter::Person> people;
    for (const Person& person : members) {
        people.push_back(personOf(person));
        writeAvatar(person);
    }
    return m_store.writer().addGroup(textOf(groupId), textOf(subject), people);
}

// Every message method calls this first and returns when it fails, so an unsupported kind writes
// nothing but the run goes on. The date is whole seconds since the epoch held in a double, so
// milliseconds in when are dropped.
bool DemoChatWriter::start(Message& message, Kind kind, qint64 chat, const Person* from, const QDateTime& when)
{
    if (!m_store.writer().supports(kind)) {
        m_failed = true;
        return false;
    }
    message.chat = chat;
    message.from = from ? &personOf(*from) : nullptr;
    message.date = double(when.toSecsSinceEpoch());
    message.kind = kind;
    return true;
}

void DemoChatWriter::text(qint64 chat, const Person* from, const QDateTime& when, const QString& text, bool starred)
{
    Message message;
    if (!start(message, Kind::Text, chat, from, when))
        return;
    message.text = textOf(text);
    message.starred = starred;
    m_store.addMessage(message);
}

void DemoChatWriter::event(qint64 chat, const Person* from, const QDateTime& when, const QString& text)
{
    Message message;
    if (!start(message, Kind::Event, chat, from, when))
        return;
    message.text = textOf(text);
    m_store.addMessage(message);
}

void DemoChatWriter::photo(qint64 chat, const Person* from, const QDateTime& when, DemoPictures::Scene scene,
                           const QString& caption)
{
    Message message;
    if (!start(message, Kind::Image, chat, from, when))
        return;
    message.text = textOf(caption);
    // The one QImage is both encoded as the JPEG file and passed on for the thumbnail, so the two
    // show the same picture.
    const QImage image = DemoPictures::photo(scene, QString());
    message.fileName = textOf(newFileName(QStringLiteral("jpg")));
    addWithFile(message, DemoPictures::jpeg(image), image);
}

void DemoChatWriter::sticker(qint64 chat, const Person* from, const QDateTime& when, DemoPictures::Sticker sticker)
{
    Message message;
    if (!start(message, Kind::Sticker, chat, from, when))
        return;
    message.fileName = textOf(newFileName(QStringLiteral("png")));
    // No picture is passed to addWithFile, so a sticker never gets a thumbnail.
    addWithFile(message, DemoPictures::png(DemoPictures::sticker(sticker)));
}

void DemoChatWriter::video(qint64 chat, const Person* from, const QDateTime& when, double seconds,
                           const QString& caption)
{
    Message message;
    if (!start(message, Kind::Video, chat, from, when))
        return;
    message.text = textOf(caption);
    message.seconds = seconds;
    const QString name = newFileName(QStringLiteral("mp4"));
    message.fileName = textOf(name);
    // The encoder writes under the final name inside madeFile's scratch folder. An encoder failure
    // leaves bytes empty, which marks the run failed.
    const QByteArray bytes = madeFile(name, [seconds](const QString& path) {
        return DemoMediaEncoder::writeVideo(path, kVideoWidth, kVideoHeight, seconds, &DemoPictures::paintVideoFrame);
    });
    // The thumbnail source is painted by the same frame painter at index 0, not decoded from the
    // encoded file.
    QImage first(kVideoWidth, kVideoHeight, QImage::Format_ARGB32);
    DemoPictures::paintVideoFrame(first, 0);
    addWithFile(message, bytes, first);
}

void DemoChatWriter::voiceNote(qint64 chat, const Person* from, const QDateTime& when, double seconds)
{
    Message message;
    if (!start(message, Kind::Voice, chat, from, when))
        return;
    message.seconds = seconds;
    // WhatsApp records voice notes as Opus, the other apps as AAC.
    const bool whatsApp =
        m_category == DEVDATA_CATEGORY_WHATSAPP || m_category == DEVDATA_CATEGORY_WHATSAPP_BUSINESS;
    // DEVDATA_CATEGORY_WHATSAPP and DEVDATA_CATEGORY_WHATSAPP_BUSINESS get a .opus name; every
    // other category gets .m4a.
    const QString name = newFileName(whatsApp ? QStringLiteral("opus") : QStringLiteral("m4a"));
    message.fileName = textOf(name);
    addWithFile(message, madeFile(name, [seconds](const QString& path) {
                    return DemoMediaEncoder::writeVoiceNote(path, seconds);
                }));
}

void DemoChatWriter::document(qint64 chat, const Person* from, const QDateTime& when, const QString& fileName,
                              const QString& title, const QStringList& lines)
{
    Message message;
    if (!start(message, Kind::Document, chat, from, when))
        return;
    message.fileName = textOf(fileName);
    const auto writePdf = [&](const QString& path) { return DemoPictures::writePdf(path, title, lines); };
    // Only a name ending in ".pdf", matched case-sensitively, gets a drawn PDF. Any other name
    // gets UTF-8 text: title "T" with lines {"a", "", "b"} becomes "T\na\n\nb\n". That text always
    // ends in a newline, so it is never empty.
    addWithFile(message, fileName.endsWith(QLatin1String(".pdf")) ? madeFile(fileName, writePdf)
                                                                   : (title + '\n' + lines.join('\n') + '\n').toUtf8());
}

void DemoChatWriter::contactCard(qint64 chat, const Person* from, const QDateTime& when, const Person& contact)
{
    Message message;
    if (!start(message, Kind::Contact, chat, from, when))
        return;
    // The card's person is built here directly rather than through personOf, so it gets neither an
    // m_people entry nor an avatar.
    message.contact = ChatStoreWriter::Person{textOf(contact.id), textOf(contact.name)};
    m_store.addMessage(message);
}

void DemoChatWriter::link(qint64 chat, const Person* from, const QDateTime& when, const QString& text,
                          const QString& url, const QString& title)
{
    Message message;
    if (!start(message, Kind::Link, chat, from, when))
        return;
    message.text = textOf(text);
    message.url = textOf(url);
    message.title = textOf(title);
    m_store.addMessage(message);
}

void DemoChatWriter::location(qint64 chat, const Person* from, const QDateTime& when, double latitude,
                              double longitude, const QString& place)
{
    Message message;
    if (!start(message, Kind::Location, chat, from, when))
        return;
    message.latitude = latitude;
    message.longitude = longitude;
    message.title = textOf(place);
    m_store.addMessage(message);
}

void DemoChatWriter::call(qint64 chat, const Person* from, const QDateTime& when, double seconds, bool video)
{
    Message message;
    if (!start(message, video ? Kind::VideoCall : Kind::VoiceCall, chat, from, when))
        return;
    message.seconds = seconds;
    m_store.addMessage(message);
}

bool DemoChatWriter::finish()
{
    // m_store.finish() is evaluated first, so the databases are written even after an earlier
    // failure. The result is false if that write or any earlier step failed.
    return m_store.finish() && !m_failed;
}

QString DemoChatWriter::newFileName(const QString& extension)
{
    // The counter is raised before use, so the first name hashes m_seed + "/1". The first 32 of
    // SHA-1's 40 hex digits are split 8-4-4-4-12 with dashes, then the extension is added.
    // Inserting a media message earlier in a script renames every file made after it.
    const QByteArray seed = (m_seed + '/' + QString::number(++m_fileCounter)).toUtf8();
    const QByteArray hex = QCryptographicHash::hash(seed, QCryptographicHash::Sha1).toHex();
    return QStringLiteral("%1-%2-%3-%4-%5.%6")
        .arg(QString::fromLatin1(hex.mid(0, 8)), QString::fromLatin1(hex.mid(8, 4)),
             QString::fromLatin1(hex.mid(12, 4)), QString::fromLatin1(hex.mid(16, 4)),
             QString::fromLatin1(hex.mid(20, 12)), extension);
}

void DemoChatWriter::addWithFile(Message message, const QByteArray& bytes, const QImage& picture)
{
    // message is a copy, so setting fileSize here does not touch the caller's Message.
    message.fileSize = bytes.size();
    m_failed |= bytes.isEmpty();
    const AppFile place = m_store.addMessage(message, bytes);
    if (picture.isNull())
        return;
    const ChatStoreWriter& writer = m_store.writer();
    // The store reports where the file went. The writer derives the thumbnail's place from that
    // place and the kind, and turns the quality-70 JPEG into the bytes the app keeps. A null
    // picture, the default, stops after the file.
    const AppFile thumbnail = writer.thumbnailOf(message.kind, place);
    const QByteArray jpeg = DemoPictures::jpeg(DemoPictures::thumbnail(picture), 70);
    m_store.writeFile(thumbnail, QByteArray::fromStdString(writer.thumbnailBytes(thumbnail, jpeg.toStdString())));
}

void DemoChatWriter::writeAvatar(const Person& person)
{
    const AppFile place = m_store.writer().avatarOf(personOf(person));
    // avatarOf gives an empty place for an app without profile pictures. m_avatars then limits
    // each id to one drawing per writer, however many chats the person is in.
    if (place.isEmpty() || m_avatars.contains(person.id))
        return;
    m_avatars.insert(person.id);
    m_store.writeFile(place, DemoPictures::jpeg(DemoPictures::avatar(person.name, person.colour), 80));
}
