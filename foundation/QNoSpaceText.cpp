#include "QNoSpaceText.h"

#include <QDir>

QString QNoSpaceText::issue(const QString& folder)
{
    return tr("There is not enough free space in %1. Free some space and try again.")
        .arg(QDir::toNativeSeparators(QDir::cleanPath(folder)).toHtmlEscaped());
}
