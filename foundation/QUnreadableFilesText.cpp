#include "QUnreadableFilesText.h"

namespace {

// A long list would push the page's buttons away.
constexpr int kNamesShown = 3;

} // namespace

QString QUnreadableFilesText::issue(const QStringList& names)
{
    // The names come from the backup: one arg call, so that a "%1" in a name stays text.
    QStringList shown;
    for (const QString& name : names.mid(0, kNamesShown))
        shown.append(name.toHtmlEscaped());
    QString list = shown.join(QStringLiteral(", "));
    if (names.size() > kNamesShown)
        list = tr("%1 and %2 more").arg(list, QString::number(names.size() - kNamesShown));
    return tr("Files that could not be read from the backup: %1 (%2). A restore needs every file, so nothing on "
              "any device was changed.")
        .arg(QString::number(names.size()), list);
}
