/*
 * Maps app and category bits to display names, builds the decrypt and cache folders below the
 * application-data folder, and names the dated folders of backup runs. Category names come from
 * one table that holds both the translation key and the English text, so the two forms stay in
 * step. decryptWorkFolder hashes its key with MD5, so the last folder name is always 32
 * hexadecimal digits, whatever the UDID holds.
 */
#include "QAppNaming.h"

#include "MD5.h"
#include "QTKProjectPath.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {

// One category: its bit, the key marked for translation in the context QObject, and the text
// returned when untranslated is set.
struct CategoryText
{
    int bit;
    const char* translationKey;
    const char* english;
};

const char kBackupRunFormat[] = "yyyy-MM-dd hh-mm-ss";

const CategoryText kCategories[] = {
    { 1, QT_TRANSLATE_NOOP("QObject", "Messages"), "Messages" },
    { 2, QT_TRANSLATE_NOOP("QObject", "Contacts"), "Contacts" },
    { 4, QT_TRANSLATE_NOOP("QObject", "Photos"), "Photos" },
    { 8, QT_TRANSLATE_NOOP("QObject", "Videos"), "Videos" },
    { 16, QT_TRANSLATE_NOOP("QObject", "Audios"), "Audios" },
    { 32, QT_TRANSLATE_NOOP("QObject", "Documents"), "Documents" },
    { 64, QT_TRANSLATE_NOOP("QObject", "Stickers"), "Stickers" },
    { 128, QT_TRANSLATE_NOOP("QObject", "Links"), "Links" },
    { 256, QT_TRANSLATE_NOOP("QObject", "Others"), "Others" },
    { 512, QT_TRANSLATE_NOOP("QObject", "Messages_ATTS"), "Message Attachments" },
};

} // namespace

QString appTypeName(int appType)
{
    switch (appType) {
    // Only a single exact bit matches a case; any other value falls to the empty default.
    case 1: return QStringLiteral("WhatsApp");
    case 2: return QStringLiteral("WhatsApp Business");
    case 4: return QStringLiteral("Kik");
    case 8: return QStringLiteral("LINE");
    case 16: return QStringLiteral("Viber");
    default: return QString();
    }
}

QString categoryName(int category, bool untranslated)
{
    for (const CategoryText& entry : kCategories) {
        // Entries match only on an exact bit, so a combined value such as 3 finds none and the
        // result is empty.
        if (entry.bit != category)
            continue;
        // The lookup uses the same context, QObject, that QT_TRANSLATE_NOOP marked, so the key
        // finds its translation.
        return untranslated ? QString::fromLatin1(entry.english)
                            : QCoreApplication::translate("QObject", entry.translationKey);
    }
    return QString();
}

QString decryptRootFolder()
{
    return QTKProjectPath::getAppDataPath() + QStringLiteral("/Temp/decrypt");
}

QString previewCacheRootFolder()
{
    return QTKProjectPath::getAppDataPath() + QStringLiteral("/Temp/caches");
}

QString decryptWorkFolder(int appType, const QString& udid, qint64 first, qint64 second)
{
    // The numbers are joined straight after the UDID: udid "A", first 12 and second 3 give the key
    // "A123".
    const QString key = udid + QString::number(first) + QString::number(second);
    const MD5 digest(key.toUtf8().toStdString());
    // An unknown appType leaves an empty segment between the two slashes.
    return decryptRootFolder() + QLatin1Char('/') + appTypeName(appType) + QLatin1Char('/') + QString::fromStdString(digest.hexdigest());
}

QString backupRunFolderName(const QDateTime& time)
{
    return time.toString(QLatin1String(kBackupRunFormat));
}

bool isBackupRunFolderName(const QString& name)
{
    // The round trip refuses what the parser would take loosely (missing zeros, say).
    const QDateTime time = QDateTime::fromString(name, QLatin1String(kBackupRunFormat));
    return time.isValid() && backupRunFolderName(time) == name;
}
