// The records an export keeps in a temporary file until their page, and the
// starred entries it keeps there.

#include "QChatTreeBuilder.h"
#include "QFileUtil.h"
#include "QRowSpool.h"
#include "QStarredCopy.h"
#include "QWhatsappMessageNode.h"

#include <QtTest>

#include <cerrno>
#include <cstring>
#include <thread>
#include <unistd.h>

// Each private slot is one Qt Test case, and a slot ending in _data supplies the rows for the slot
// of the same name without that suffix.
class TestRowSpool : public QObject
{
    Q_OBJECT

private slots:
    void recordsComeBackInTheirOrder();
    void blocksAreReadInTheOrderGiven();
    void readersOfTheirOwnBlocksReadAtOnce();
    void theFileHasNoNameInItsFolder();
    void fullDiskIsToldAndNoRecordReadsBack();
    void folderThatCannotHoldTheFileIsTold();
    void lengthBeyondTheFileIsNoRecord();
    void starredEntryComesBackAsItWasCopied_data();
    void starredEntryComesBackAsItWasCopied();
};

namespace {

// Records of every length from none to past a write's buffer, each telling its place.
QByteArray recordAt(int i)
{
    // The length is i % 300, except that every multiple of 97 is empty and every i with i % 1000
    // == 1 is 200 KiB. For example, i = 0 gives "0", i = 5 gives "fffff5", and i = 1 gives 204800
    // 'b' bytes followed by "1".
    const int length = i % 97 == 0 ? 0 : (i % 1000 == 1 ? 200 * 1024 : i % 300);
    QByteArray record(length, static_cast<char>('a' + i % 26));
    // The appended index makes every record unique, so a record read in the wrong place fails the
    // comparison even at equal length.
    return record.left(length) + QByteArray::number(i);
}

} // namespace

void TestRowSpool::recordsComeBackInTheirOrder()
{
    QTemporaryDir folder;
    QRowSpool spool(folder.path());
    // Across 5000 records, five are 200 KiB (i = 1, 1001, ..., 4001) and 52 are empty (the
    // multiples of 97 from 0 to 4947).
    const int records = 5000;
    for (int i = 0; i < records; ++i)
        spool.add(recordAt(i));
    // With no order given, finish() serves the records back in the order add() took them, as the
    // loop below checks.
    spool.finish();
    QCOMPARE(spool.count(), records);
    QByteArray record;
    for (int i = 0; i < records; ++i) {
        QVERIFY2(spool.next(record), qPrintable(QString::number(i)));
        QCOMPARE(record, recordAt(i));
    }
    // After the last record, next() returns false while error() stays 0, which tells a clean end
    // apart from a failed read.
    QVERIFY(!spool.next(record));
    QCOMPARE(spool.error(), 0);
}

// Chats outlined on several threads write their blocks as they end; they are read in the chats' order.
void TestRowSpool::blocksAreReadInTheOrderGiven()
{
    QTemporaryDir folder;
    QRowSpool spool(folder.path());
    // add(block) returns the extent where that block landed; finish and reader later take these
    // extents to choose what is read.
    std::vector<QRowSpool::Extent> blocks;
    for (int b = 0; b < 40; ++b) {
        QRowSpool::Block block;
        // Block b holds b * 7 % 11 records, so blocks 0 and 11 hold none, block 1 holds 7 and
        // block 2 holds 3. Record i of block b is recordAt(b * 1000 + i), so the check below can
        // rebuild it.
        for (int i = 0; i < b * 7 % 11; ++i)
            block.add(recordAt(b * 1000 + i));
        blocks.push_back(spool.add(block));
    }
    // Read last to first, but for the first two, which follow on, and one left out.
    std::vector<QRowSpool::Extent> order(blocks.rbegin(), blocks.rend() - 2);
    order.erase(order.begin() + 5);
    order.push_back(blocks[0]);
    order.push_back(blocks[1]);
    spool.finish(order);
    QByteArray record;
    for (const QRowSpool::Extent& extent : order) {
        // The block number is recovered from each extent by its offset and byte count, so the
        // expected records can be rebuilt.
        const int b = static_cast<int>(std::find_if(blocks.begin(), blocks.end(),
                                                    [&](const QRowSpool::Extent& e) { return e.offset == extent.offset && e.bytes == extent.bytes; })
                                       - blocks.begin());
        for (int i = 0; i < extent.records; ++i) {
            QVERIFY(spool.next(record));
            QCOMPARE(record, recordAt(b * 1000 + i));
        }
    }
    // No record of the left-out block 34 may follow the chosen extents.
    QVERIFY(!spool.next(record));
    QCOMPARE(spool.error(), 0);
}

// The Messages pages are written in runs, each reading its chats' blocks.
void TestRowSpool::readersOfTheirOwnBlocksReadAtOnce()
{
    QTemporaryDir folder;
    QRowSpool spool(folder.path());
    // Sixty blocks of 50 + b records each: even blocks go to blocks[0] and odd ones to blocks[1].
    // For example, block 3 holds 53 records and goes to reader 1.
    std::vector<QRowSpool::Extent> blocks[2];
    for (int b = 0; b < 60; ++b) {
        QRowSpool::Block block;
        for (int i = 0; i < 50 + b; ++i)
            block.add(recordAt(b * 1000 + i));
        blocks[b % 2].push_back(spool.add(block));
    }
    // Both readers are built straight from extents without finish(), and below they run at the
    // same time.
    std::unique_ptr<QRowSpool::Reader> readers[2] = {spool.reader(blocks[0]), spool.reader(blocks[1])};
    QList<QByteArray> read[2];
    const auto readAll = [&](int r) {
        QByteArray record;
        while (readers[r]->next(record))
            read[r] << record;
    };
    // Reader 1 is drained on a second thread while reader 0 is drained here. Each lambda writes
    // only its own list, so the lists need no lock.
    std::thread other(readAll, 1);
    readAll(0);
    other.join();
    for (int r = 0; r < 2; ++r) {
        QList<QByteArray> expected;
        for (int b = r; b < 60; b += 2) {
            for (int i = 0; i < 50 + b; ++i)
                expected << recordAt(b * 1000 + i);
        }
        // Each reader must return its own blocks' records in the order of its extents, with none
        // from the other reader's blocks.
        QCOMPARE(read[r], expected);
        QCOMPARE(readers[r]->error(), 0);
    }
}

void TestRowSpool::theFileHasNoNameInItsFolder()
{
    QTemporaryDir folder;
    QRowSpool spool(folder.path());
    for (int i = 0; i < 1000; ++i)
        spool.add(recordAt(i));
    QCOMPARE(spool.error(), 0);
    // Nothing another user or a later run could open or follow.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList());
}

void TestRowSpool::fullDiskIsToldAndNoRecordReadsBack()
{
    QTemporaryDir folder;
    // Room for the first buffer only.
    qint64 room = 64 * 1024;
    // The hook takes over the spool's writes. It writes at most room bytes, so the write that
    // crosses the limit comes back short, and every later write fails with ENOSPC.
    QRowSpool spool(folder.path(), [&room](int fd, const void* data, size_t size) -> ssize_t {
        if (room <= 0) {
            errno = ENOSPC;
            return -1;
        }
        const ssize_t written = ::write(fd, data, std::min<size_t>(size, static_cast<size_t>(room)));
        room -= written;
        return written;
    });
    for (int i = 0; i < 3000; ++i)
        spool.add(recordAt(i));
    spool.finish();
    // count() still includes every added record, although most of them never reached the file.
    QCOMPARE(spool.count(), 3000);
    QCOMPARE(spool.error(), ENOSPC);
    QByteArray record;
    // Once a write has failed, no record is read back, not even those written before the failure.
    QVERIFY(!spool.next(record));
    // A reader of the first records, which reached the file, is told the same.
    const std::unique_ptr<QRowSpool::Reader> reader = spool.reader({QRowSpool::Extent{0, 1024, 1}});
    QVERIFY(!reader->next(record));
    QCOMPARE(reader->error(), ENOSPC);
}

void TestRowSpool::folderThatCannotHoldTheFileIsTold()
{
    QTemporaryDir folder;
    // The spool's folder is a path that does not exist, so the file cannot be made there and the
    // error is ENOENT; add() and finish() still go through and count the record.
    QRowSpool spool(folder.filePath("gone"));
    spool.add("one");
    spool.finish();
    QCOMPARE(spool.count(), 1);
    QCOMPARE(spool.error(), ENOENT);
    QByteArray record;
    QVERIFY(!spool.next(record));
}

void TestRowSpool::lengthBeyondTheFileIsNoRecord()
{
    QTemporaryDir folder;
    // The second record's length says more than the file holds.
    QRowSpool spool(folder.path(), [](int fd, const void* data, size_t size) -> ssize_t {
        // The hook copies each buffer, puts 1000 at offset 7 in native byte order, and writes the
        // changed copy.
        QByteArray bytes(static_cast<const char*>(data), static_cast<int>(size));
        const quint32 length = 1000;
        // Offset 7 is 4 + 3: with a 4-byte length ahead of each record, the first record "one"
        // ends there and the second record's length begins.
        std::memcpy(bytes.data() + 4 + 3, &length, sizeof length);
        return ::write(fd, bytes.constData(), size);
    });
    spool.add("one");
    spool.add("two");
    spool.finish();
    QByteArray record;
    QVERIFY(spool.next(record));
    QCOMPARE(record, QByteArray("one"));
    // The first record still reads back, and the second fails with EIO instead of returning a
    // short record.
    QVERIFY(!spool.next(record));
    QCOMPARE(spool.error(), EIO);
}

void TestRowSpool::starredEntryComesBackAsItWasCopied_data()
{
    // The three rows cover a sent message, a received one and one received in a broadcast chat, to
    // show that the sender flag survives in each case.
    QTest::addColumn<bool>("fromMe");
    QTest::addColumn<bool>("broadcast");
    QTest::newRow("sent") << true << false;
    QTest::newRow("received") << false << false;
    QTest::newRow("received in a broadcast") << false << true;
}

void TestRowSpool::starredEntryComesBackAsItWasCopied()
{
    QFETCH(bool, fromMe);
    QFETCH(bool, broadcast);
    QWhatsappMessageNode chat("chat");
    chat.setMessageName("Lena");
    chat.setIsBroadcast(broadcast);
    QWhatsappMessageNode message("See you at 8 \xe2\x9c\xa8");
    message.setIsStarred(true);
    message.setIsFile(true);
    message.setIsSelfSeed(fromMe);
    message.setMSGDate("2024/02/29");
    message.setMSGTime("23:59");
    // The fields use values a narrow or unsigned field would spoil: a fractional sort value, a
    // negative millisecond date, a file size above 32 bits and a filter bit at position 40.
    message.setSortValue(1709251140.5);
    message.setMsgDateValue(-1709251140000LL);
    message.setContactName("Max");
    message.setHeadImageSource("/backup/avatar.jpg");
    message.setHeadImageThumbnail("/backup/avatar.thumb");
    message.setFileSize(1234567890123LL);
    message.setFileDataType(3);
    message.setAttachmentType(7);
    message.setFilterCategory(1ULL << 40);
    QWhatsappMessageNode* copied = QChatTreeBuilder::createStarredMessageNode(&message, &chat);
    QVERIFY(copied);
    // The categories are set on the copy after copying, so they can only come back if the record
    // itself carries them.
    copied->setDataCategory(5);
    copied->setFilterCategory(1ULL << 40);

    QTemporaryDir folder;
    QRowSpool spool(folder.path());
    // The whole copied entry becomes one record in the spool and is read back from it.
    spool.add(QStarredCopy::ofEntry(*copied).record());
    spool.finish();
    QWhatsappMessageNode* entries = QStarredCopy::readEntries(spool, 10);
    QVERIFY(entries);
    QCOMPARE(entries->getChildrenCount(), 1);
    const auto* entry = static_cast<QWhatsappMessageNode*>(entries->getChildren(0));
    QCOMPARE(entry->getItemName(), copied->getItemName());
    QVERIFY(entry->getIsStarred());
    QCOMPARE(entry->getMsgDateValue(), copied->getMsgDateValue());
    QCOMPARE(entry->getIsSelfSeed(), fromMe);
    QCOMPARE(entry->getDataCategory(), 5ULL);
    QCOMPARE(entry->getFilterCategory(), 1ULL << 40);
    QCOMPARE(entry->getChildrenCount(), 1);
    const auto* copy = static_cast<QWhatsappMessageNode*>(entry->getChildren(0));
    const auto* before = static_cast<QWhatsappMessageNode*>(copied->getChildren(0));
    QCOMPARE(copy->getItemName(), message.getItemName());
    QCOMPARE(copy->getMSGDate(), before->getMSGDate());
    QCOMPARE(copy->getMSGTime(), before->getMSGTime());
    QCOMPARE(copy->getIsSelfSeed(), fromMe);
    QVERIFY(copy->isFile());
    QCOMPARE(copy->getIsFileMsg(), before->getIsFileMsg());
    QCOMPARE(copy->getSortValue(), 1709251140.5);
    QCOMPARE(copy->getContactName(), before->getContactName());
    // The copy's contact name differs from the message's own, so the record must keep the copy's
    // name rather than the message's.
    QVERIFY(copy->getContactName() != message.getContactName());
    QCOMPARE(copy->getMsgDateValue(), -1709251140000LL);
    QCOMPARE(copy->getHeadImageSource(), std::string("/backup/avatar.jpg"));
    QCOMPARE(copy->getHeadImageThumbnail(), std::string("/backup/avatar.thumb"));
    QCOMPARE(copy->getFileSize(), 1234567890123LL);
    QCOMPARE(copy->getFileDataType(), 3ULL);
    QCOMPARE(copy->getAttachmentType(), 7ULL);
    QCOMPARE(copy->getFilterCategory(), 1ULL << 40);
    // After its one entry the spool is drained, so a second read returns null.
    QVERIFY(!QStarredCopy::readEntries(spool, 10));
    // Both the tree read back and the copied tree are freed through releaseAllItem.
    QFileUtil::releaseAllItem(entries);
    QFileUtil::releaseAllItem(copied);
}

// Builds a main without a GUI that runs every slot above in order.
QTEST_GUILESS_MAIN(TestRowSpool)
#include "tst_rowspool.moc"
