/*
 * Builds the stored English texts by filling the untranslated patterns. It turns stored texts back
 * into the current language by first matching each fixed text whole, then splitting at the arrow
 * and filling the translated pattern that fits.
 */
#include "QRecordText.h"

#include <QCoreApplication>

namespace {

const char kContext[] = "QDataParserObject";
const char* const kYouToPattern = QT_TRANSLATE_NOOP("QDataParserObject", "You -> %1");
const char* const kFromToPattern = QT_TRANSLATE_NOOP("QDataParserObject", "%1 -> %2");
const char* const kToYouPattern = QT_TRANSLATE_NOOP("QDataParserObject", "%1 -> You");
const QLatin1String kArrow(" -> ");

QString translated(const char* text)
{
    return QCoreApplication::translate(kContext, text);
}

std::string filled(const char* pattern, const std::string& first, const std::string& second = std::string())
{
    QString text = QString::fromLatin1(pattern).arg(QString::fromStdString(first));
    // Only the fromTo pattern has a %2 to fill with second; the one-name patterns are left after
    // the first fill.
    if (text.contains(QLatin1String("%2")))
        text = text.arg(QString::fromStdString(second));
    return text.toStdString();
}

} // namespace

std::string QRecordText::youTo(const std::string& chat)
{
    return filled(kYouToPattern, chat);
}

std::string QRecordText::fromTo(const std::string& sender, const std::string& chat)
{
    return filled(kFromToPattern, sender, chat);
}

std::string QRecordText::toYou(const std::string& chat)
{
    return filled(kToYouPattern, chat);
}

QString QRecordText::shown(const QString& stored)
{
    // A fixed text is translated only when it is the whole record; anything else goes on to the
    // arrow forms.
    for (const char* text : {kUnknown, kStarredMessages, kYou, kVoiceCallStarts, kVideoCallStarts, kChatless}) {
        if (stored == QLatin1String(text))
            return translated(text);
    }
    // Example: "Ann -> You" splits at the first arrow into "Ann" and "You"; the part before it is
    // not You, but the text ends in " -> You", so the translated toYou pattern gets "Ann".
    const int arrow = stored.indexOf(kArrow);
    if (arrow < 0)
        return stored;
    const QString you = QLatin1String(kYou);
    const QString before = stored.left(arrow);
    const QString after = stored.mid(arrow + kArrow.size());
    if (before == you)
        return translated(kYouToPattern).arg(after);
    if (stored.endsWith(kArrow + you))
        return translated(kToYouPattern).arg(stored.left(stored.size() - kArrow.size() - you.size()));
    return translated(kFromToPattern).arg(before, after);
}

QString QRecordText::shown(const std::string& stored)
{
    return shown(QString::fromStdString(stored));
}
