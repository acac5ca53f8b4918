#include "AppDatabase.h"

#include "AppDomainFiles.h"
#include "ArchiveSession.h"
#include "AtomicFile.h"
#include "BackupPaths.h"
#include "ContentFile.h"
#include "DiskSpace.h"
#include "SqlStopWatch.h"
#include "WriteAheadLog.h"

#include <cerrno>
#include <set>
#include <vector>

namespace ravel {

namespace {

// SQLite asks whether to go on every this many steps of its virtual machine.
constexpr int kStepsBetweenQuestions = 100000;
// A plain stored file is copied this many bytes at a time.
constexpr std::size_t kCopyPiece = 1 << 20;
// The files SQLite reads beside a database, in the order of the copy's sources after the database.
const char* const kCompanions[] = {"-wal", "-journal"};

bool isPlainName(const std::string& name)
{
    if (name.empty())
        return false;
    for (char c : name) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

} // namespace

AppDatabase::~AppDatabase()
{
    m_database.close();
}

bool AppDatabase::fail(const std::string& text)
{
    m_error = text;
    return false;
}

int AppDatabase::askStop(void* database)
{
    return static_cast<AppDatabase*>(database)->m_stop->stopped() ? 1 : 0;
}

bool AppDatabase::open(const AppDomainFiles& files, const std::string& relativePath, const Schema& schema)
{
    m_stop = &files.stop();
    const std::string name = BackupPaths::fileNameOf(relativePath);
    ArchiveSession* encrypted = files.encryptedSession();
    const bool opened = encrypted ? openReadOut(*encrypted, files, relativePath) : openInPlace(files, relativePath);
    return opened && checkOpened(name) && checkSchema(name, schema);
}

bool AppDatabase::openInPlace(const AppDomainFiles& files, const std::string& relativePath)
{
    const std::string name = BackupPaths::fileNameOf(relativePath);
    const std::string database = files.storagePathOf(relativePath);
    if (database.empty()) {
        m_absent = true;
        return fail(name + " is not in the backup.");
    }
    std::vector<ChunkSource> sources{storedFile(database)};
    bool companions = false;
    for (const char* suffix : kCompanions) {
        const std::string stored = files.storagePathOf(relativePath + suffix);
        sources.push_back(stored.empty() ? ChunkSource() : storedFile(stored));
        companions = companions || !stored.empty();
    }
    // Alone, the database reads where it lies as SQLite on the phone will read it.
    if (!companions)
        return m_database.openReadOnly(database) || fail(name + " of the backup is damaged.");
    return openCopy(name, sources);
}

AppDatabase::ChunkSource AppDatabase::storedFile(const std::string& path)
{
    return [path](const ChunkSink& sink) {
        ContentFile file;
        if (!file.open(path))
            return false;
        std::vector<char> piece(kCopyPiece);
        for (;;) {
            const long length = file.read(piece.data(), piece.size());
            if (length <= 0)
                return length == 0;
            if (!sink(piece.data(), std::size_t(length)))
                return false;
        }
    };
}

bool AppDatabase::copyOut(const std::string& name, const ChunkSource& source, const std::string& path)
{
    // A write that fails is this computer's fault (a full disk among them), a read that fails the backup's.
    AtomicFile target;
    if (!target.open(path))
        return failCopy(name, target.errorText(), target.foundDiskFull());
    bool stopped = false;
    const bool read = source([&](const char* data, std::size_t length) {
        stopped = m_stop->stopped();
        return !stopped && target.write(data, length);
    });
    if (stopped)
        return failCopy(name, "the copy was stopped.");
    if (!read)
        return target.errorText().empty() ? fail(name + " of the backup is damaged: it cannot be read whole.")
                                          : failCopy(name, target.errorText(), target.foundDiskFull());
    return target.commit() || failCopy(name, target.errorText(), target.foundDiskFull());
}

bool AppDatabase::openReadOut(ArchiveSession& session, const AppDomainFiles& files, const std::string& relativePath)
{
    const std::string name = BackupPaths::fileNameOf(relativePath);
    const auto entryAt = [&](const std::string& path) -> ChunkSource {
        BackupEntry entry;
        if (!session.findEntry(files.domain(), path, entry) || entry.kind != BackupEntryKind::File)
            return ChunkSource();
        return [&session, entry](const ChunkSink& sink) { return session.readEntry(entry, sink); };
    };
    std::vector<ChunkSource> sources{entryAt(relativePath)};
    if (!sources.front()) {
        m_absent = true;
        return fail(name + " is not in the backup.");
    }
    for (const char* suffix : kCompanions)
        sources.push_back(entryAt(relativePath + suffix));
    return openCopy(name, sources);
}

bool AppDatabase::openCopy(const std::string& name, const std::vector<ChunkSource>& sources)
{
    std::string error;
    if (!m_copyFolder.make(error))
        return failCopy(name, error, DiskSpace::isFullError(errno));
    const std::string copy = m_copyFolder.path() + "/" + name;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (sources[i] && !copyOut(name, sources[i], i == 0 ? copy : copy + kCompanions[i - 1]))
            return false;
    }
    const std::string log = copy + "-wal";
    if (sources[1] && !WriteAheadLog::isSound(log))
        return fail(name + "-wal of the backup is damaged.");
    if (sources[1] && WriteAheadLog::holdsChangesTheDatabaseLacks(log, copy))
        return fail(name + "-wal of the backup is damaged: its changes are not in the database and none of them "
                           "belong to it, so the rows it holds would be lost.");
    // Opened for writing: SQLite rolls a journal back and reads the log at
    // the first read, as it will on the phone, in this copy alone.
    return m_database.create(copy) || fail(name + " of the backup is damaged.");
}

bool AppDatabase::failCopy(const std::string& name, const std::string& error, bool diskFull)
{
    m_copyFailed = true;
    m_copyFoundDiskFull = diskFull;
    return fail("Cannot copy " + name + ": " + error);
}

bool AppDatabase::checkOpened(const std::string& name)
{
    sqlite3_progress_handler(m_database.handle(), kStepsBetweenQuestions, &AppDatabase::askStop, this);
    std::string result;
    bool diskFull = false;
    bool onThisComputer = false;
    {
        // The whole check, indexes against their tables: readers walk messages
        // through indexes, and an index that disagrees with its table would
        // show other chats' messages, or lose some, where a phone reads it otherwise.
        const SqlStopWatch watch(m_database.handle(), *m_stop);
        SqlStatement check(m_database.handle(), "PRAGMA integrity_check(1)");
        result = check.step() ? check.text(0) : m_database.errorText();
        diskFull = check.foundDiskFull();
        onThisComputer = check.failedOnThisComputer();
    }
    if (m_stop->stopped())
        return failCopy(name, "the check was stopped.");
    if (onThisComputer)
        return failCopy(name, diskFull ? "the temporary folder is full." : "SQLite failed on this computer.", diskFull);
    return result == "ok" || fail(name + " of the backup is damaged: " + result);
}

bool AppDatabase::checkSchema(const std::string& name, const Schema& schema)
{
    for (const NeededTable& table : schema) {
        const std::set<std::string> columns = m_database.columns(table.name);
        const bool held = m_database.hasTable(table.name);
        // A table whose columns SQLite cannot list is there but unreadable.
        if (held && columns.empty())
            return fail(name + " of the backup is damaged: its table " + table.name + " cannot be read.");
        std::string lacking = held ? std::string() : "no table " + table.name;
        for (const std::string& column : table.columns) {
            if (lacking.empty() && !columns.count(column))
                lacking = "no column " + column + " in its table " + table.name;
        }
        if (!lacking.empty()) {
            m_lacksSchema = true;
            return fail(name + " is of an app version whose data this program cannot read: it has " + lacking + ".");
        }
    }
    return true;
}

std::string AppDatabase::column(const std::string& alias, const std::string& table, const std::string& name) const
{
    return m_database.columns(table).count(name) ? alias + "." + name : std::string("NULL");
}

std::vector<std::string> AppDatabase::tablesMatching(const std::string& pattern) const
{
    std::vector<std::string> names;
    SqlStatement query(m_database.handle(),
                       "SELECT name FROM sqlite_master WHERE type = 'table' AND name GLOB ? ORDER BY name");
    query.bind(1, pattern);
    while (query.step()) {
        const std::string name = query.text(0);
        if (isPlainName(name))
            names.push_back(name);
    }
    return names;
}

std::string AppDatabase::columnEndingWith(const std::string& table, const std::string& suffix) const
{
    for (const std::string& name : m_database.columns(table)) {
        if (isPlainName(name) && name.size() > suffix.size()
            && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return name;
    }
    return std::string();
}

} // namespace ravel
