#pragma once

// Spoils the chat database an app keeps in a backup on the computer, as a
// failing disk, a broken copy or a careless hand would.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

class BackupDamage
{
public:
    enum Kind {
        Scrambled,     // random bytes of the same size
        Missing,       // the stored file is gone, the manifest still lists it
        CutShort,      // the stored file keeps only its first half
        WithoutTables  // a database of the same size whose tables carry other names (plain backups)
    };

    static QStringList kindNames() { return {"scrambled", "missing", "cut short", "without tables"}; }

    // The stored file of the first file entry of domain whose path ends with
    // fileName ("ChatStorage.sqlite", "kik.sqlite"); "" when there is none.
    static QString storedFile(const QString& backup, const QString& domain, const QString& fileName,
                              const QString& password = QString());
    static bool spoil(const QString& backup, const QString& domain, const QString& fileName, Kind kind,
                      const QString& password = QString());

    // Every file under folder, hidden ones too, by relative path with a digest
    // of its bytes: a device compared before and after a refused restore.
    static QMap<QString, QByteArray> folderDigest(const QString& folder);
};
