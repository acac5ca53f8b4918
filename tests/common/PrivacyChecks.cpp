/*
 * These helpers search captured debug output, log messages and files for a secret, list every file
 * under a folder for that search, and check whether a file has content and whether a folder's
 * permissions shut out everyone but its owner.
 */
#include "PrivacyChecks.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

QStringList placesHoldingSecret(const QString& secret, const QStringList& output, const QStringList& logMessages,
                                const QStringList& files)
{
    QStringList places;
    // Joining the lines lets one search cover all of them; a secret only matches across two lines
    // if it contains the newline itself.
    if (output.join(QLatin1Char('\n')).contains(secret))
        places.append(QStringLiteral("the debug output"));
    if (logMessages.join(QLatin1Char('\n')).contains(secret))
        places.append(QStringLiteral("the log messages"));
    // Files are searched as raw bytes, so the secret is looked for in its UTF-8 form; a file that
    // fails to open is skipped.
    const QByteArray bytes = secret.toUtf8();
    for (const QString& path : files) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(bytes))
            places.append(path);
    }
    return places;
}

QStringList filesBelow(const QString& folder)
{
    QStringList found;
    // Hidden and System widen the listing to dotfiles and special files; folders themselves are
    // not listed.
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext())
        found.append(files.next());
    return found;
}

bool hasReadableContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && !file.readAll().isEmpty();
}

bool isPrivateFolder(const QString& folder)
{
    const QFileInfo info(folder);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    // Any group or other permission bit fails the check, so mode 0700 passes and 0750 fails; a
    // link fails even when its target would pass.
    return info.isDir() && !info.isSymLink() && (info.permissions() & others) == QFile::Permissions();
}
