#pragma once

// Spoils the chat database an app keeps in a backup on the computer, as a
// failing disk, a broken copy or a careless hand would.

#include "ravel_backup_archive.h"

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
        WithoutTables, // a database of the same size whose tables carry other names (plain backups)
        Grown          // a sound database pages longer than the manifest records (plain backups)
    };

    static QStringList kindNames() { return {"scrambled", "missing", "cut short", "without tables", "grown"}; }

    // The stored file of the first file entry of domain whose path ends with
    // fileName ("ChatStorage.sqlite", "kik.sqlite"); "" when there is none.
    static QString storedFile(const QString& backup, const QString& domain, const QString& fileName,
                              const QString& password = QString());
    // That file entry itself; false when there is none.
    static bool entryOf(const QString& backup, const QString& domain, const QString& fileName, const QString& password,
                        ravel::BackupEntry& entry);
    static bool spoil(const QString& backup, const QString& domain, const QString& fileName, Kind kind,
                      const QString& password = QString());

    // What is done to a chat database on a phone, or beside it. The first
    // kinds leave its first page, and so its schema, as it was: only reading
    // its rows finds them. The last two are no damage at all.
    enum DatabaseDamage {
        RootPageOverwritten,     // the message table's root page: random bytes
        LeafPageOverwritten,     // a leaf page in the middle of the message table (needs a table of many pages)
        OnlyMessageTable,        // every other table dropped
        SecondAccountScrambled,  // a second account's database (LINE, Kik), sorting after the first: random bytes
        JunkLog,                 // a -wal of random bytes beside the database
        SecondAccountSound,      // a copy of the database as a second account's
        SoundLog,                // a real -wal holding a table the database file does not
        UnreadTableOverwritten,  // a table no reader reads, added and its root page overwritten: only
                                 // SQLite's own check finds it
        IndexEntryLost,          // a message added to its table but not to the table's first index
        IndexEntryElsewhere,     // a message moved to another chat, its index entry left at the first
        StaleIndexLeaf,          // the first index's last leaf put back as it was before three messages came
        HotJournalRollsBack,     // a page of the message table torn mid-transaction, its journal beside it
        JournalAfterCommit,      // every message deleted and written, the journal of the change not yet cleared
        LogOfAnotherSalt,        // a sound -wal whose header was reset: no frame carries its salt
        CheckpointedLogRestarted, // three rows added in a -wal, each its own commit, all checkpointed into the
                                  // database; the log then restarted before its first new frame (sound)
        UnappliedLogRestarted,    // the same with 60 rows that were never checkpointed: the database lacks them
        TextColumnRenamed,        // the message table's text column (ZTEXT, Kik's ZBODY) renamed
        MessageTableRenamed       // the message table renamed
    };
    static QStringList databaseDamageNames()
    {
        return {"root page overwritten", "leaf page overwritten", "only the message table", "second account scrambled",
                "a -wal of junk",       "second account sound",   "a sound -wal",
                "a table no reader reads overwritten", "an index entry lost", "an index entry pointing elsewhere",
                "a stale index leaf", "a hot journal that rolls back to sound", "a journal after the commit",
                "a -wal of another salt", "a checkpointed -wal restarted before its first new frame",
                "a restarted -wal of 60 rows the database lacks", "the text column renamed",
                "the message table renamed"};
    }
    static bool isSound(DatabaseDamage damage)
    {
        return damage == SecondAccountSound || damage == SoundLog || damage == HotJournalRollsBack
            || damage == JournalAfterCommit || damage == CheckpointedLogRestarted;
    }
    // No damage to SQLite, but a column missing that a reader needs, the
    // app's store otherwise whole: what a version of the app the readers do
    // not know would look like. A store without its tables is no store of
    // the app's: damage.
    static bool isOtherVersion(DatabaseDamage damage)
    {
        return damage == TextColumnRenamed;
    }
    // The rows of table as SQLite reads the database at path with the journal
    // or log beside it (rolled back, or read), from a copy: what a phone shows. -1 when unreadable.
    static int rowsAsSQLiteReads(const QString& path, const QString& table);
    static bool spoilDatabase(const QString& path, const QString& messageTable, DatabaseDamage damage);
    // What is done to one table a reader reads, that SQLite's own consistency
    // check lets through: only reading the rows finds it.
    enum TableDamage {
        RowsUnreadable,  // the rows kept as a spatial index whose root claims children it has not
        OfNoModule       // the table's entry names a kind of table this SQLite does not have
    };
    static QStringList tableDamageNames() { return {"rows unreadable", "of no module"}; }
    // The table keeps its rows, renamed; a table of its name takes its place.
    static bool spoilTable(const QString& path, const QString& table, TableDamage damage);
    // What a newer version of an app might do to its database: a column of
    // table renamed, or table itself when column is empty. SQLite's own
    // check finds nothing; only a reader that needs the name misses it.
    static bool renameInSchema(const QString& path, const QString& table, const QString& column = QString());
    // A second row in the (plain) backup's Manifest.db for the file of domain
    // whose path ends with fileName, under another file id, its stored file
    // random bytes of the same size. With aliased, its path is spelt with a
    // "./" before the last name: another path that names the same file.
    static bool listTwice(const QString& backup, const QString& domain, const QString& fileName, bool aliased = false);
    // A row of domain in the backup's Manifest.db whose file metadata runs
    // onto pages that lead nowhere: listing the domain's files fails.
    static bool spoilManifestRows(const QString& backup, const QString& domain);

    // A rollback journal beside the database at path that takes it back to
    // before (the bytes its file held then), as SQLite leaves one mid-transaction.
    static bool addJournal(const QString& path, const QByteArray& before);
    // Runs sql on the database at path while SQLite takes table's first index
    // for an empty one: the index keeps what it held, whatever sql changes.
    static bool changeBehindIndex(const QString& path, const QString& table, const QByteArray& sql);

    // Runs sql on the database at path, in place.
    static bool rewrite(const QString& path, const QByteArray& sql);

    // The first file named fileName under folder, "" when there is none.
    static QString fileUnder(const QString& folder, const QString& fileName);
    static QByteArray randomBytes(int size);

    // Every file under folder, hidden ones too, by relative path with a digest
    // of its bytes: a device compared before and after a refused restore.
    static QMap<QString, QByteArray> folderDigest(const QString& folder);
};
