// Every message of an app's chat database is accounted for by an export from
// the backup: a row of its Messages pages or a message it names as left out,
// whatever version case or damage the database holds, plain and encrypted.
// Data it cannot read whole it refuses, writing nothing.

#include "AppChatFixture.h"
#include "BackupDamage.h"
#include "ChatDataCases.h"
#include "EventWait.h"
#include "QBackupExportManager.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

Q_DECLARE_METATYPE(devdata_data_category_t)

namespace {

using State = ravel::ChatDatabaseState;

Wat_Ui::RecoveryAppType appTypeOf(devdata_data_category_t category)
{
    switch (category) {
    case DEVDATA_CATEGORY_WHATSAPP_BUSINESS:
        return Wat_Ui::WhatsAppBusiness;
    case DEVDATA_CATEGORY_LINE:
        return Wat_Ui::Line;
    case DEVDATA_CATEGORY_VIBER:
        return Wat_Ui::Viber;
    case DEVDATA_CATEGORY_KIK:
        return Wat_Ui::Kik;
    default:
        return Wat_Ui::WhatsApp;
    }
}

// The messages the Messages pages in folder write: their rows but those of
// the group "Starred Messages", copies of messages written in their chats.
// The first page, then the numbered ones as long as they are there.
int messageRows(const QString& folder)
{
    static const QRegularExpression kGroupRow(QStringLiteral(
        "^\\s*<tr[^>]*>\\n<td rowspan=\"\\d+\"[^>]*>\\d+</td>\\n<td rowspan=\"\\d+\">.*?</td>\\n<td rowspan=\"\\d+\">([^<]*)</td>"));
    int rows = 0;
    QString group;
    for (int number = 1;; ++number) {
        QFile page(number == 1 ? folder + "/Messages.html" : QStringLiteral("%1/Messages_%2.html").arg(folder).arg(number));
        if (!page.open(QIODevice::ReadOnly))
            return rows;
        const QStringList pieces = QString::fromUtf8(page.readAll()).split(QStringLiteral("<!-- Data Lists begin -->"));
        for (int i = 1; i < pieces.size(); ++i) {
            const QRegularExpressionMatch named = kGroupRow.match(pieces[i]);
            if (named.hasMatch())
                group = named.captured(1);
            rows += group != QLatin1String("Starred Messages");
        }
    }
}

// Whether the fixture's database of app can take damage: its message table
// fills too few pages for a leaf between others, it keeps one account, and
// Kik's messages name their chat in a link table, not in an index of theirs.
bool canTake(devdata_data_category_t app, BackupDamage::DatabaseDamage damage)
{
    switch (damage) {
    case BackupDamage::LeafPageOverwritten:
    case BackupDamage::SecondAccountScrambled:
    case BackupDamage::SecondAccountSound:
        return false;
    case BackupDamage::IndexEntryLost:
    case BackupDamage::IndexEntryElsewhere:
    case BackupDamage::StaleIndexLeaf:
        return app != DEVDATA_CATEGORY_KIK;
    default:
        return true;
    }
}

// What an export of a case does with the app's data.
enum Outcome {
    Accounted,          // every message written or named as left out
    Refused,            // none written, the data named damaged or another version
    AccountedOrRefused  // the one or the other
};

int outcomeOf(State state) { return int(state == State::Sound ? Accounted : Refused); }

// The columns of app's message table in the fixture, Core Data's own aside.
QStringList messageColumns(const ChatDataApp& app)
{
    QStringList columns;
    QTemporaryDir folder;
    std::string error;
    const auto list = [&](const std::string& path) {
        const QString file = QString::fromStdString(path);
        if (file.endsWith("/" + QString::fromLatin1(app.database)) && columns.isEmpty())
            columns = ChatDataCases::columnsOf(file, QString::fromLatin1(app.messageTable))
                          .filter(QRegularExpression(QStringLiteral("^Z[^_]")));
    };
    AppChatFixture::write(folder.filePath("b").toStdString(), app.category, nullptr, error, list);
    return columns;
}

} // namespace

class TestExportAccounting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_work.isValid()); }
    void everyMessageIsWrittenOrNamedAsLeftOut_data();
    void everyMessageIsWrittenOrNamedAsLeftOut();

private:
    QTemporaryDir m_work;
    int m_backups = 0;
    const ravel::BackupEncryption m_encryption{"open sesame", 1000, 10};
};

void TestExportAccounting::everyMessageIsWrittenOrNamedAsLeftOut_data()
{
    QTest::addColumn<devdata_data_category_t>("app");
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<QString>("sql");     // run on the database before it is backed up
    QTest::addColumn<int>("damage");      // a BackupDamage::DatabaseDamage done to it then, or -1
    QTest::addColumn<int>("spoiled");     // a BackupDamage::Kind done to the backup after, or -1
    QTest::addColumn<QString>("renamed");  // a column of the message table renamed then, or none
    QTest::addColumn<int>("expected");     // an Outcome
    const QStringList damages = BackupDamage::databaseDamageNames();
    const QStringList spoils = BackupDamage::kindNames();
    for (const ChatDataApp& app : ChatDataCases::everyApp()) {
        for (const bool encrypted : {false, true}) {
            const char* tail = encrypted ? ", encrypted" : "";
            QTest::addRow("%s, as written%s", app.bundleId, tail)
                << app.category << encrypted << QString() << -1 << -1 << QString() << int(Accounted);
            for (const ChatDataCase& row : ChatDataCases::casesOf(app))
                QTest::addRow("%s, %s%s", app.bundleId, qPrintable(row.name), tail)
                    << app.category << encrypted << row.sql << -1 << -1 << QString() << outcomeOf(row.state);
            for (const ChatDataDate& date : ChatDataCases::dates())
                QTest::addRow("%s, every date %s%s", app.bundleId, date.name, tail)
                    << app.category << encrypted << ChatDataCases::datesSetTo(app, date) << -1 << -1 << QString()
                    << outcomeOf(date.state);
            for (int damage = 0; damage < damages.size(); ++damage) {
                if (canTake(app.category, BackupDamage::DatabaseDamage(damage)))
                    QTest::addRow("%s, %s%s", app.bundleId, qPrintable(damages[damage]), tail)
                        << app.category << encrypted << QString() << damage << -1 << QString()
                        << int(BackupDamage::isSound(BackupDamage::DatabaseDamage(damage)) ? Accounted : Refused);
            }
            // Each column of the message table renamed in turn: read whole without it, or another version.
            for (const QString& column : messageColumns(app))
                QTest::addRow("%s, %s renamed%s", app.bundleId, qPrintable(column), tail)
                    << app.category << encrypted << QString() << -1 << -1 << column << int(AccountedOrRefused);
            for (int spoil = 0; spoil < spoils.size(); ++spoil) {
                // A database of other tables, or one stored longer than recorded, is
                // written only into plain backups.
                if (!encrypted || (spoil != BackupDamage::WithoutTables && spoil != BackupDamage::Grown))
                    QTest::addRow("%s, the backup's database %s%s", app.bundleId, qPrintable(spoils[spoil]), tail)
                        << app.category << encrypted << QString() << -1 << spoil << QString() << int(Refused);
            }
        }
    }
}

// The messages the export writes plus those it names as left out are the
// rows of the message table, as SQLite reads the database with its log or
// journal. The rows the app shows nothing of, a text without its words, are
// given words so that each counts; the rest are all messages.
void TestExportAccounting::everyMessageIsWrittenOrNamedAsLeftOut()
{
    QFETCH(devdata_data_category_t, app);
    QFETCH(bool, encrypted);
    QFETCH(QString, sql);
    QFETCH(int, damage);
    QFETCH(int, spoiled);
    QFETCH(QString, renamed);
    QFETCH(int, expected);
    const ChatDataApp& chatApp = ChatDataCases::appOf(app);
    const QString table = QString::fromLatin1(chatApp.messageTable);
    const QString backup = m_work.filePath(QStringLiteral("backup-%1").arg(++m_backups));
    qint64 rows = -1;
    bool edited = false;
    const auto edit = [&](const std::string& path) {
        const QString file = QString::fromStdString(path);
        if (!file.endsWith("/" + QString::fromLatin1(chatApp.database)) || rows >= 0)
            return;
        // A table dropped changes no row.
        const bool changing = !sql.isEmpty() && !sql.startsWith(QLatin1String("DROP"));
        edited = ChatDataCases::runSql(file, sql, changing) && ChatDataCases::runSql(file, ChatDataCases::wordsForEveryRow(chatApp))
            && (renamed.isEmpty() || BackupDamage::renameInSchema(file, table, renamed))
            && (damage < 0 || BackupDamage::spoilDatabase(file, table, BackupDamage::DatabaseDamage(damage)));
        rows = BackupDamage::rowsAsSQLiteReads(file, table);
    };
    std::string error;
    QVERIFY2(AppChatFixture::write(backup.toStdString(), app, encrypted ? &m_encryption : nullptr, error, edit),
             error.c_str());
    QVERIFY(edited);
    const QString password = encrypted ? QString::fromStdString(m_encryption.password) : QString();
    if (spoiled >= 0)
        QVERIFY(BackupDamage::spoil(backup, QString::fromLatin1(chatApp.domain), QString::fromLatin1(chatApp.database),
                                    BackupDamage::Kind(spoiled), password));

    const QString folder = m_work.filePath(QStringLiteral("export-%1").arg(m_backups));
    QVERIFY(QDir().mkpath(folder));
    QBackupExportManager manager;
    QSignalSpy finished(&manager, &QBackupExportManager::emitExportFinish);
    QVERIFY(manager.startExport(backup, folder, appTypeOf(app), m_work.filePath(QStringLiteral("decrypt-%1").arg(m_backups)),
                                password, Wat_Ui::Recovery_Messages));
    QVERIFY(finished.count() > 0 || finished.wait(EventWait::kDeadlineMs));
    const bool succeeded = finished.at(0).at(0).toBool();
    const int written = messageRows(folder);
    if (expected == Refused || (expected == AccountedOrRefused && !succeeded)) {
        // Refused: said so, and nothing written.
        QVERIFY(!succeeded);
        QVERIFY2(manager.failure() == QBackupExportManager::AppVersionUnknown
                     || (expected == Refused
                         && (manager.failure() == QBackupExportManager::AppDataDamaged
                             || manager.failure() == QBackupExportManager::BackupDamaged)),
                 qPrintable(QString::number(manager.failure())));
        QCOMPARE(written, 0);
        return;
    }
    QVERIFY(succeeded);
    QVERIFY(rows > 0);
    QCOMPARE(written + qint64(manager.statusMessagesLeftOut()), rows);
}

QTEST_MAIN(TestExportAccounting)
#include "tst_exportaccounting.moc"
