#include "QNoSpaceText.h"

#include <QDir>

namespace {

// A run this long without a space or separator gets a place to break, so that
// a long folder name wraps within its page rather than running off it.
constexpr int kLongestRun = 16;
const QChar kBreakHere(0x200B); // zero width space

bool breaksThere(QChar character)
{
    return character.isSpace() || character == QLatin1Char('/') || character == QLatin1Char('\\')
        || character == QLatin1Char('-');
}

QString breakableAnywhere(const QString& path)
{
    QString shown;
    shown.reserve(path.size() + path.size() / kLongestRun);
    int run = 0;
    for (const QChar character : path) {
        // A pair of surrogates is one character.
        if (run >= kLongestRun && !character.isLowSurrogate()) {
            shown += kBreakHere;
            run = 0;
        }
        shown += character;
        run = breaksThere(character) ? 0 : run + 1;
    }
    return shown;
}

} // namespace

QString QNoSpaceText::issue(const QString& folder)
{
    return tr("There is not enough free space in %1. Free some space and try again.")
        .arg(breakableAnywhere(QDir::toNativeSeparators(QDir::cleanPath(folder))).toHtmlEscaped());
}
