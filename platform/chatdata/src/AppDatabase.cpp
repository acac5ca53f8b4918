#include "AppDatabase.h"

#include "AppDomainFiles.h"
#include "ArchiveSession.h"
#include "AtomicFile.h"
#include "BackupPaths.h"
#include "DiskSpace.h"
#include "RegularFile.h"
#include "SqlStopWatch.h"
#include "WriteAheadLog.h"

#include <cerrno>
#include <future>
#include <set>
#include <vector>

#include <unistd.h>

namespace ravel {

namespace {

// SQLite asks whether to go on every this many steps of its virtual machine.
constexpr int kStepsBetweenQuestions = 100000;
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
    // A check nobody waits for any more ends at its next question.
    m_abandoned = true;
    if (m_check.valid())
        m_check.wait();
    m_database.close();
    if (m_copyHeld >= 0)
        ::close(m_copyHeld);
}

bool AppDatabase::fail(const std::string& text)
{
    m_error = text;
    return false;
}

int AppDatabase::askStop(void* database)
{
    const auto* self = static_cast<const AppDatabase*>(database);
    return self->m_stop->stopped() || self->m_abandoned ? 1 : 0;
}

bool AppDatabase::open(const AppDomainFiles& files, const std::string& relativePath, const Schema& schema,
                       Check check)
{
    m_stop = &files.stop();
    m_name = BackupPaths::fileNameOf(relativePath);
    ArchiveSession* session = files.session();
    if (!session)
        return failCopy(m_name, "no backup is open to read it from.");
    if (!openHeld(*session, files, relativePath))
        return false;
    sqlite3_progress_handler(m_database.handle(), kStepsBetweenQuestions, &AppDatabase::askStop, this);
    if (check == Check::First)
        return judge(runCheck(m_database)) && checkSchema(m_name, schema);
    const bool held = checkSchema(m_name, schema);
    // Where no thread can be had, the check runs when its verdict is asked.
    m_check = std::async(std::launch::async | std::launch::deferred, [this] { return checkOwnConnection(); });
    if (held)
        return true;
    // Damage the check finds wins over a table it made unreadable or seem missing.
    passedCheck();
    return false;
}

bool AppDatabase::passedCheck()
{
    if (m_check.valid())
        m_checkPassed = judge(m_check.get());
    return m_checkPassed;
}

bool AppDatabase::connect(SqlDatabase& database) const
{
    return database.openHeld(m_held);
}

bool AppDatabase::openTwin(const AppDatabase& other)
{
    m_name = other.m_name;
    m_held = other.m_held;
    // A database read from memory alone has no file to open again.
    if (m_held < 0 || !connect(m_database))
        return fail(m_name + " cannot be opened again.");
    sqlite3_progress_handler(m_database.handle(), kStepsBetweenQuestions, &AppDatabase::askStop, this);
    return true;
}

AppDatabase::CheckVerdict AppDatabase::checkOwnConnection()
{
    SqlDatabase database;
    if (!connect(database)) {
        // The file opened a moment ago: this computer refused another connection.
        CheckVerdict refused;
        refused.result = database.errorText();
        refused.onThisComputer = true;
        return refused;
    }
    sqlite3_progress_handler(database.handle(), kStepsBetweenQuestions, &AppDatabase::askStop, this);
    return runCheck(database);
}

bool AppDatabase::openHeld(ArchiveSession& session, const AppDomainFiles& files, const std::string& relativePath)
{
    // Each file is opened once, held by the session: the reading, the check
    // and a restore's copy all read that open file, whatever is put at its name.
    const auto listed = [&](const std::string& path, BackupEntry& entry) {
        return session.findEntry(files.domain(), path, entry) && entry.kind == BackupEntryKind::File;
    };
    const auto heldWhole = [&](const BackupEntry& entry, const std::string& name) {
        std::string problem;
        const ArchiveSession::Hold hold = session.holdWhole(entry, *m_stop, problem);
        if (hold == ArchiveSession::Hold::Whole)
            return true;
        if (hold == ArchiveSession::Hold::Damaged)
            return fail(name + " of the backup" + problem);
        if (hold == ArchiveSession::Hold::Stopped)
            return failCopy(name, "the copy was stopped.");
        return failCopy(name, problem, hold == ArchiveSession::Hold::NoSpace);
    };
    const auto readOf = [&session](const BackupEntry& entry) -> ChunkSource {
        return [&session, entry](const ChunkSink& sink) { return session.readEntry(entry, sink); };
    };
    BackupEntry database;
    if (!listed(relativePath, database)) {
        m_absent = true;
        return fail(m_name + " is not in the backup.");
    }
    if (!heldWhole(database, m_name))
        return false;
    std::vector<ChunkSource> sources{readOf(database)};
    bool companions = false;
    for (const char* suffix : kCompanions) {
        BackupEntry companion;
        const bool there = listed(relativePath + suffix, companion);
        if (there && !heldWhole(companion, m_name + suffix))
            return false;
        sources.push_back(there ? readOf(companion) : ChunkSource());
        companions = companions || there;
    }
    // Alone and plain, the database reads where it lies as SQLite on the phone will read it.
    if (!companions && !session.isEncrypted()) {
        m_held = session.heldDescriptor(database);
        return m_database.openHeld(m_held) || fail(m_name + " of the backup is damaged.");
    }
    return openCopy(m_name, sources);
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
    return recover(name, copy) && holdCopy(name, copy);
}

bool AppDatabase::recover(const std::string& name, const std::string& copy)
{
    // Opened for writing: SQLite rolls a journal back, as it will on the
    // phone, and writes the log's pages into the database file, which then
    // holds the whole database alone.
    SqlDatabase recovering;
    if (!recovering.create(copy))
        return fail(name + " of the backup is damaged.");
    SqlStatement alone(recovering.handle(), "PRAGMA journal_mode = DELETE");
    if (alone.step() && alone.text(0) == "delete")
        return true;
    if (alone.failedOnThisComputer())
        return failCopy(name, alone.foundDiskFull() ? "the temporary folder is full." : "SQLite failed on this computer.",
                        alone.foundDiskFull());
    return fail(name + " of the backup is damaged: " + recovering.errorText());
}

bool AppDatabase::holdCopy(const std::string& name, const std::string& copy)
{
    // Read from now on as the backup's own file is, over a descriptor held:
    // nothing put at the copy's name or beside it later is ever read.
    // A link or anything but a regular file put at its name is refused.
    m_copyHeld = RegularFile::open(copy, RegularFile::Reads::Blocking);
    if (m_copyHeld < 0)
        return failCopy(name, "its copy cannot be opened again.");
    m_held = m_copyHeld;
    return m_database.openHeld(m_held) || fail(name + " of the backup is damaged.");
}

bool AppDatabase::failCopy(const std::string& name, const std::string& error, bool diskFull)
{
    m_copyFailed = true;
    m_copyFoundDiskFull = diskFull;
    return fail("Cannot copy " + name + ": " + error);
}

AppDatabase::CheckVerdict AppDatabase::runCheck(const SqlDatabase& database) const
{
    // The whole check, indexes against their tables: readers walk messages
    // through indexes, and an index that disagrees with its table would
    // show other chats' messages, or lose some, where a phone reads it otherwise.
    const SqlStopWatch watch(database.handle(), *m_stop);
    SqlStatement check(database.handle(), "PRAGMA integrity_check(1)");
    CheckVerdict verdict;
    verdict.result = check.step() ? check.text(0) : database.errorText();
    verdict.diskFull = check.foundDiskFull();
    verdict.onThisComputer = check.failedOnThisComputer();
    return verdict;
}

bool AppDatabase::judge(const CheckVerdict& verdict)
{
    if (!m_stop->stopped() && !verdict.onThisComputer && verdict.result == "ok")
        return true;
    // A table it lacks then says nothing of the app's version.
    m_lacksSchema = false;
    if (m_stop->stopped())
        return failCopy(m_name, "the check was stopped.");
    if (verdict.onThisComputer)
        return failCopy(m_name, verdict.diskFull ? "the temporary folder is full." : "SQLite failed on this computer.",
                        verdict.diskFull);
    return fail(m_name + " of the backup is damaged: " + verdict.result);
}

bool AppDatabase::checkSchema(const std::string& name, const Schema& schema)
{
    // The app opens a store only with Core Data's own tables and finds chats
    // only in their tables: a newer version keeps them and may rename a column.
    bool store = m_database.hasTable("Z_METADATA") && m_database.hasTable("Z_PRIMARYKEY");
    std::string lacking;
    for (const NeededTable& table : schema) {
        const bool pattern = table.name.find('*') != std::string::npos;
        // A table whose columns SQLite cannot list is there but unreadable.
        for (const std::string& held : pattern ? tablesMatching(table.name) : std::vector<std::string>{table.name}) {
            if (m_database.hasTable(held) && m_database.columns(held).empty())
                return fail(name + " of the backup is damaged: its table " + held + " cannot be read.");
        }
        const bool held = pattern ? !tableMatching(table).empty() : m_database.hasTable(table.name);
        store = store && (held || !table.ofEveryVersion);
        if (lacking.empty() && !held)
            lacking = (pattern ? "no one table " + table.name + " that its model names" : "no table " + table.name);
        // A pattern's columns are suffixes, found with its table above.
        if (pattern)
            continue;
        const std::set<std::string> columns = m_database.columns(table.name);
        for (const std::string& column : table.columns) {
            if (lacking.empty() && !columns.count(column))
                lacking = "no column " + column + " in its table " + table.name;
        }
    }
    if (lacking.empty())
        return true;
    if (!store)
        return fail(name + " of the backup is damaged: it is no store of the app any more, it has " + lacking + ".");
    m_lacksSchema = true;
    return fail(name + " is of an app version whose data this program cannot read: it has " + lacking + ".");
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

std::vector<std::string> AppDatabase::tableMatching(const NeededTable& needed) const
{
    // A newer version may keep another relation whose table matches too
    // (Z_3ARCHIVEDMESSAGES, or another entity's Z_12MESSAGES): read, it
    // would file a few messages under their chats and lose the rest.
    const std::size_t star = needed.name.find('*');
    std::vector<std::vector<std::string>> found;
    for (const std::string& table : tablesMatching(needed.name)) {
        const std::size_t digits = table.size() - (needed.name.size() - 1);
        if (digits == 0 || table.find_first_not_of("0123456789", star) < star + digits)
            continue;
        std::vector<std::string> names{table};
        for (const std::string& suffix : needed.columns) {
            const std::string column = columnEndingWith(table, suffix);
            if (column.empty())
                break;
            names.push_back(column);
        }
        if (names.size() == needed.columns.size() + 1)
            found.push_back(names);
    }
    if (found.size() == 1)
        return found.front();
    const std::string named = modelTableOf(needed);
    for (const std::vector<std::string>& names : found) {
        if (!named.empty() && names.front() == named)
            return names;
    }
    return {};
}

std::string AppDatabase::modelTableOf(const NeededTable& needed) const
{
    const std::size_t star = needed.name.find('*');
    if (needed.entity.empty() || star == std::string::npos || !m_database.hasTable("Z_PRIMARYKEY"))
        return std::string();
    SqlStatement entity(m_database.handle(), "SELECT Z_ENT FROM Z_PRIMARYKEY WHERE Z_NAME = ?1");
    entity.bind(1, needed.entity);
    if (!entity.step() || entity.isNull(0))
        return std::string();
    const std::int64_t number = entity.integer(0);
    // An entity listed twice names no one table.
    if (entity.step())
        return std::string();
    std::string name = needed.name;
    return name.replace(star, 1, std::to_string(number));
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
