/*
 * Accepts a backup path only if it is non-empty, relative and, once cleaned, does not start with
 * "..": "a/../b" passes as "b", while "a/../../b" cleans to "../b" and fails.
 */
#include "RestorePaths.h"

#include <QDir>
#include <QString>

namespace ravel {

bool RestorePaths::staysInside(const std::string& relativePath)
{
    const QString path = QString::fromStdString(relativePath);
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return false;
    const QString clean = QDir::cleanPath(path);
    return clean != QLatin1String("..") && !clean.startsWith(QLatin1String("../"));
}

} // namespace ravel
