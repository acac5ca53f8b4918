/*
 * Tests QBackupHistoryManager, which keeps a list of QBackupChunk backup records and saves and
 * reads them as an XML file. The file's Root element holds one attribute-only Item per record.
 * Each test works in a fresh temporary folder, and saving happens in an inner scope so the file is
 * complete before it is read back. The tests cover the attribute names and their order, a full
 * round trip, dropping records whose folder is gone, reading attributes only, failed reads,
 * duplicate records, the empty list, and lookup and removal by folder.
 */
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

#include "QBackupChunk.h"
#include "QBackupHistoryManager.h"

namespace {

// The exact attribute names and order written on each Item, spelled as the file has them,
// "inser_date_value" included.
const QStringList kAttributeOrder = {
    "name", "type", "version", "serial_number", "model", "UDID", "backup_path", "is_protected", "is_damaged",
    "chat_data_damaged", "date", "date_value", "inser_date_value", "size", "size_value", "app_type",
};

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The attribute names of every Item, in file order.
QList<QStringList> itemAttributes(const QString& path)
{
    QXmlStreamReader reader(readFile(path));
    QList<QStringList> items;
    while (!reader.atEnd()) {
        // Only Item start elements count; Root, other elements and everything inside them are
        // passed over.
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("Item"))
            continue;
        QStringList names;
        for (const QXmlStreamAttribute& attribute : reader.attributes())
            names.append(attribute.name().toString());
        items.append(names);
    }
    return items;
}

} // namespace

class TestBackupHistory : public QObject
{
    Q_OBJECT

private:
    // init() recreates this before every test, so no test sees another's files.
    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString& name) const { return m_dir->filePath(name); }

    QString backupFolder(const QString& name) const
    {
        const QString folder = path(QStringLiteral("backups/") + name);
        // Created on disk because records whose folder does not exist are dropped on read.
        QDir().mkpath(folder);
        return folder;
    }

    QString historyFile() const { return path(QString::fromLatin1(QBackupHistoryManager::kFileName)); }

    static QBackupChunk* fullRecord(const QString& folder)
    {
        auto* chunk = new QBackupChunk;
        // The name mixes characters that XML must escape with a non-ASCII byte sequence, to test
        // escaping and encoding on the round trip.
        chunk->setName("Anna's iPhone <&\"> \xC3\xA9");
        chunk->setType("iPhone14,5");
        chunk->setIOSVersion("17.5.1");
        chunk->setSerialNumber("F2LTEST00001");
        chunk->setModel("iPhone 13");
        chunk->setUDID("00008110-0000000000000001");
        chunk->setBackupPath(folder.toStdString());
        chunk->setIsProtected(true);
        chunk->setIsDamaged(true);
        chunk->setChatDataDamaged(true);
        chunk->setDateTime("2024-03-09 14:05");
        chunk->setDateTimeValue(1709993100);
        // This value and the size value below are beyond the 32-bit range, to show they are
        // written and read without truncation.
        chunk->setInsertTime(5000000000LL);
        chunk->setSize("3.25 GB");
        chunk->setSizeValue(3489660928LL);
        // Two app types, which the test expects to be written as "3".
        chunk->setAppType(Wat_Ui::WhatsApp | Wat_Ui::WhatsAppBusiness);
        return chunk;
    }

    static std::vector<QBackupChunk*> recordsOf(const QBackupHistoryManager& history)
    {
        std::vector<QBackupChunk*> records;
        history.getFileDatas(records);
        return records;
    }

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void aRecordRoundTripsWithEveryAttribute()
    {
        const QString folder = backupFolder(QStringLiteral("one"));
        {
            QBackupHistoryManager history;
            history.addChunk(fullRecord(folder));
            // The manager is destroyed at the end of this scope, before the file is inspected.
            QVERIFY(history.saveHistory(historyFile()));
        }
        // Exactly one Item, carrying every attribute in exactly this order.
        QCOMPARE(itemAttributes(historyFile()), QList<QStringList>{kAttributeOrder});
        QDomDocument document;
        QVERIFY(document.setContent(readFile(historyFile())));
        QCOMPARE(document.documentElement().tagName(), QStringLiteral("Root"));
        const QDomElement item = document.documentElement().firstChildElement();
        QCOMPARE(item.tagName(), QStringLiteral("Item"));
        // The values live only in attributes; the Item has no child elements or text.
        QVERIFY(!item.hasChildNodes());
        QCOMPARE(item.attribute(QStringLiteral("is_protected")), QStringLiteral("1"));
        QCOMPARE(item.attribute(QStringLiteral("is_damaged")), QStringLiteral("1"));
        QCOMPARE(item.attribute(QStringLiteral("app_type")), QStringLiteral("3"));
        QCOMPARE(item.attribute(QStringLiteral("inser_date_value")), QStringLiteral("5000000000"));

        QBackupHistoryManager history;
        QVERIFY(history.readHistory(historyFile()));
        const std::vector<QBackupChunk*> records = recordsOf(history);
        QCOMPARE(records.size(), size_t(1));
        // A second record built the same way supplies the expected values and is deleted when the
        // test ends.
        const std::unique_ptr<QBackupChunk> expected(fullRecord(folder));
        const QBackupChunk& read = *records.front();
        QCOMPARE(read.getName(), expected->getName());
        QCOMPARE(read.getType(), expected->getType());
        QCOMPARE(read.getIOSVersion(), expected->getIOSVersion());
        QCOMPARE(read.getSerialNumber(), expected->getSerialNumber());
        QCOMPARE(read.getModel(), expected->getModel());
        QCOMPARE(read.getUDID(), expected->getUDID());
        QCOMPARE(read.getBackupPath(), expected->getBackupPath());
        QCOMPARE(read.getIsProtected(), true);
        // Known damaged before the next scan reads the backup again.
        QCOMPARE(read.getIsDamaged(), true);
        // Reading a damaged record also marks it as found damaged by a scan.
        QCOMPARE(read.getScanFoundDamaged(), true);
        QCOMPARE(read.getChatDataDamaged(), true);
        QCOMPARE(read.getDateTime(), expected->getDateTime());
        QCOMPARE(read.getDateTimeValue(), expected->getDateTimeValue());
        QCOMPARE(read.getInsertTime(), expected->getInsertTime());
        QCOMPARE(read.getSize(), expected->getSize());
        QCOMPARE(read.getSizeValue(), expected->getSizeValue());
        QCOMPARE(read.appType(), expected->appType());
    }

    void anEntryWhoseFolderIsGoneIsDroppedAndNotWrittenAgain()
    {
        const QString kept = backupFolder(QStringLiteral("kept"));
        const QString gone = backupFolder(QStringLiteral("gone"));
        {
            QBackupHistoryManager history;
            // Both records are saved while both folders still exist.
            history.addChunk(fullRecord(gone));
            history.addChunk(fullRecord(kept));
            QVERIFY(history.saveHistory(historyFile()));
        }
        // The folder disappears between the save and the read.
        QVERIFY(QDir(gone).removeRecursively());
        QBackupHistoryManager history;
        QVERIFY(history.readHistory(historyFile()));
        QCOMPARE(recordsOf(history).size(), size_t(1));
        QCOMPARE(QString::fromStdString(recordsOf(history).front()->getBackupPath()), kept);
        // Saving again writes only the kept record, so the dropped one leaves the file too.
        QVERIFY(history.saveHistory(historyFile()));
        QCOMPARE(itemAttributes(historyFile()).size(), 1);
        QVERIFY(!readFile(historyFile()).contains("gone"));
    }

    void onlyAttributesAreRead()
    {
        const QString folder = backupFolder(QStringLiteral("b"));
        // The Item holds a child element, and a non-Item element carries a backup_path; neither
        // may become data.
        QVERIFY(writeFile(historyFile(),
                          QStringLiteral("<?xml version=\"1.0\"?><Root>"
                                         "<Item class=\"QBackupChunk\" backup_path=\"%1\" size_value=\"12\">"
                                         "<name>Child element</name></Item>"
                                         "<Other backup_path=\"%1\"/>"
                                         "</Root>")
                              .arg(folder)
                              .toUtf8()));
        QBackupHistoryManager history;
        QVERIFY(history.readHistory(historyFile()));
        const std::vector<QBackupChunk*> records = recordsOf(history);
        QCOMPARE(records.size(), size_t(1));
        // Attributes missing from the Item keep their defaults: an empty name, no app types, not
        // protected. size_value is still read.
        QCOMPARE(records.front()->getName(), std::string());
        QCOMPARE(records.front()->getSizeValue(), 12LL);
        QCOMPARE(records.front()->appType(), Wat_Ui::RecoveryAppTypes());
        QCOMPARE(records.front()->getIsProtected(), false);
    }

    void aBrokenFileReadsNothingAndKeepsTheList()
    {
        QBackupHistoryManager history;
        history.addChunk(fullRecord(backupFolder(QStringLiteral("a"))));
        // A truncated document that does not parse.
        QVERIFY(writeFile(historyFile(), "<Root><Item backup_path="));
        QVERIFY(!history.readHistory(historyFile()));
        QVERIFY(!history.readHistory(path(QStringLiteral("missing.xml"))));
        // Neither failed read changes the record that was added before.
        QCOMPARE(recordsOf(history).size(), size_t(1));
    }

    void recordsWithTheSameFolderAreAllKept()
    {
        const QString folder = backupFolder(QStringLiteral("same"));
        {
            QBackupHistoryManager history;
            history.addChunk(fullRecord(folder));
            history.addChunk(fullRecord(folder));
            QVERIFY(history.saveHistory(historyFile()));
        }
        // Saving keeps both records even though they share a folder.
        QCOMPARE(itemAttributes(historyFile()).size(), 2);
        QBackupHistoryManager history;
        QVERIFY(history.readHistory(historyFile()));
        // Read records follow those already listed.
        QVERIFY(history.readHistory(historyFile()));
        // Two reads of two records give four: a read neither drops duplicates nor clears the list
        // first.
        QCOMPARE(recordsOf(history).size(), size_t(4));
    }

    void anEmptyListWritesAnEmptyRoot()
    {
        QBackupHistoryManager history;
        QVERIFY(history.saveHistory(historyFile()));
        QDomDocument document;
        QVERIFY(document.setContent(readFile(historyFile())));
        QCOMPARE(document.documentElement().tagName(), QStringLiteral("Root"));
        QVERIFY(!document.documentElement().hasChildNodes());
        // Saving fails when the file's folder does not exist.
        QVERIFY(!history.saveHistory(path(QStringLiteral("no/such/folder/history.xml"))));
    }

    void recordsAreFoundByFolderAndRemovedWithoutBeingDeleted()
    {
        const QString folder = backupFolder(QStringLiteral("find"));
        QBackupHistoryManager history;
        QBackupChunk* record = fullRecord(folder);
        history.addChunk(record);
        // A path written with doubled slashes still finds the record.
        QCOMPARE(history.getChunk(QString(folder).replace(QLatin1Char('/'), QLatin1String("//"))), record);
        QCOMPARE(history.getChunk(path(QStringLiteral("other"))), nullptr);
        // After removal, neither the list nor a lookup by folder finds the record.
        history.removeChunk(record);
        QVERIFY(recordsOf(history).empty());
        QCOMPARE(history.getChunk(folder), nullptr);
        delete record; // still the caller's
    }
};

// Runs the test class without a GUI application.
QTEST_GUILESS_MAIN(TestBackupHistory)
#include "tst_backuphistory.moc"
