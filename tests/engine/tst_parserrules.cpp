// The rules by which the chat parser reads what the chat-data library hands
// over: attachment kinds and texts, the JSON of attachments, message dates and
// the paths it lets through.

#include "QAttachmentJsonReader.h"
#include "QAttachmentNodeBuilder.h"
#include "QMessageDateText.h"
#include "QResultPathFilter.h"
#include "ravel_chat_data.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A duration of 7900 ms is expected to read as 7'', with the remainder cut to whole seconds.
const QString kCall = R"({"identifier":"RavelChatData","duration":7900})";
// A null icon is allowed in a contact document.
const QString kContact =
    R"({"identifier":"RavelChatData","contactName":"Bob Stone","contactNumber":"+49 151 999","icon":null})";
// The escaped tab between the words is dropped by the reader, while the newline is kept.
const QString kLocation = "{\"identifier\":\"RavelChatData\",\"text\":\"Brandenburg\\tGate\\n52.5, 13.3\"}";

} // namespace

class TestParserRules : public QObject
{
    Q_OBJECT

private slots:
    void attachmentKinds_data();
    void attachmentKinds();
    void jsonReadersRefuseForeignDocuments_data();
    void jsonReadersRefuseForeignDocuments();
    void contactReaderEmptiesMissingAndNull();
    void messageDates_data();
    void messageDates();
    void readerOfManyDatesKeepsToTheClockChanges();
    void dayNodeDateIsMidnight();
    void pathsOutsideTheParsedFoldersAreMissing();
};

void TestParserRules::attachmentKinds_data()
{
    QTest::addColumn<int>("libraryType");
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("hasThumbnail");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("contactName");

    // Each row passes a library file type, its content text and whether it has a thumbnail; when
    // shown is false, the kind and texts are not checked.
    QTest::newRow("voice message") << DEVDATA_FILE_AUDIO << kCall << false << true << 2 << "7''" << "";
    QTest::newRow("voice message without duration")
        << DEVDATA_FILE_AUDIO << R"({"identifier":"RavelChatData"})" << false << true << 2 << "0''" << "";
    QTest::newRow("audio") << DEVDATA_FILE_AUDIO << "" << false << true << 7 << "" << "";
    // Audio content that is not this library's JSON gives the plain audio kind rather than the
    // voice-message kind.
    QTest::newRow("audio with foreign JSON")
        << DEVDATA_FILE_AUDIO << R"({"identifier":"other","duration":5000})" << false << true << 7 << "" << "";
    QTest::newRow("video") << DEVDATA_FILE_VIDEO << "" << true << true << 6 << "" << "";
    QTest::newRow("image") << DEVDATA_FILE_IMAGE << "" << true << true << 8 << "" << "";
    // A sticker gets the image kind even without a thumbnail.
    QTest::newRow("sticker") << DEVDATA_FILE_STICKER << "" << false << true << 8 << "" << "";
    QTest::newRow("contact card") << DEVDATA_FILE_CONTACT << kContact << false << true << 11 << "+49 151 999"
                                  << "Bob Stone";
    // Contacts and locations need their JSON, and without it, or with broken JSON, nothing is
    // shown.
    QTest::newRow("contact without JSON") << DEVDATA_FILE_CONTACT << "" << false << false << 0 << "" << "";
    QTest::newRow("contact with broken JSON") << DEVDATA_FILE_CONTACT << "{" << false << false << 0 << "" << "";
    QTest::newRow("link") << DEVDATA_FILE_LINK << "https://example.org" << true << true << 9 << "" << "";
    QTest::newRow("document") << DEVDATA_FILE_DOCUMENT << "" << false << true << 10 << "" << "";
    QTest::newRow("voice call") << DEVDATA_FILE_VOICE_CALL << "" << false << true << 4 << "Voice call starts" << "";
    QTest::newRow("video call") << DEVDATA_FILE_VIDEO_CALL << "" << false << true << 3 << "Video call starts" << "";
    QTest::newRow("location") << DEVDATA_FILE_LOCATION << kLocation << false << true << 12
                              << "BrandenburgGate\n52.5, 13.3" << "";
    QTest::newRow("location without JSON") << DEVDATA_FILE_LOCATION << "" << false << false << 0 << "" << "";
    // The none type is never shown, whatever content or thumbnail it has.
    QTest::newRow("nothing to show") << DEVDATA_FILE_NONE << "x" << true << false << 0 << "" << "";
    // The other type takes the link kind only with both a thumbnail and content, and the document
    // kind otherwise.
    QTest::newRow("other with thumbnail and content") << DEVDATA_FILE_OTHER << "x" << true << true << 9 << "" << "";
    QTest::newRow("other with thumbnail only") << DEVDATA_FILE_OTHER << "" << true << true << 10 << "" << "";
    QTest::newRow("other with content only") << DEVDATA_FILE_OTHER << "x" << false << true << 10 << "" << "";
    // Type values outside the library's set, here 12 and -1, are not shown.
    QTest::newRow("unknown type") << 12 << "" << false << false << 0 << "" << "";
    QTest::newRow("negative type") << -1 << "" << false << false << 0 << "" << "";
}

void TestParserRules::attachmentKinds()
{
    QFETCH(int, libraryType);
    QFETCH(QString, content);
    QFETCH(bool, hasThumbnail);
    QFETCH(bool, shown);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, contactName);
    QAttachmentNodeBuilder::Description description;
    // describe fills the description and returns whether the attachment is shown.
    QCOMPARE(QAttachmentNodeBuilder::describe(libraryType, content.toStdString(), hasThumbnail, description), shown);
    if (!shown)
        return;
    QCOMPARE(description.kind, kind);
    QCOMPARE(QString::fromStdString(description.text), text);
    QCOMPARE(QString::fromStdString(description.contactName), contactName);
}

void TestParserRules::jsonReadersRefuseForeignDocuments_data()
{
    QTest::addColumn<QString>("content");
    QTest::newRow("not JSON") << "7000";
    QTest::newRow("an array") << R"([{"identifier":"RavelChatData"}])";
    QTest::newRow("no identifier") << R"({"duration":7000,"text":"x"})";
    // The identifier must match exactly, case included, and must be a string.
    QTest::newRow("another identifier") << R"({"identifier":"ravelchatdata","text":"x"})";
    QTest::newRow("identifier not a text") << R"({"identifier":1,"text":"x"})";
}

void TestParserRules::jsonReadersRefuseForeignDocuments()
{
    QFETCH(QString, content);
    const std::string bytes = content.toStdString();
    // Preset outputs show that a refused document leaves them untouched.
    long long duration = -1;
    std::string name = "kept", number = "kept", icon = "kept", text = "kept";
    QVERIFY(!QAttachmentJsonReader::readCall(bytes, duration));
    QVERIFY(!QAttachmentJsonReader::readContact(bytes, name, number, icon));
    QVERIFY(!QAttachmentJsonReader::readLocation(bytes, text));
    QCOMPARE(duration, -1LL);
    QCOMPARE(text, std::string("kept"));
}

void TestParserRules::contactReaderEmptiesMissingAndNull()
{
    std::string name = "x", number = "x", icon = "x";
    // The literal text "null" empties the name just as a missing field does. A missing number
    // gives empty text, and the icon is copied as given.
    QVERIFY(QAttachmentJsonReader::readContact(
        R"({"identifier":"RavelChatData","contactName":"null","icon":"/b/icon.png"})", name, number, icon));
    QCOMPARE(name, std::string());
    QCOMPARE(number, std::string());
    QCOMPARE(icon, std::string("/b/icon.png"));
}

void TestParserRules::messageDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withSeconds");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("time");
    QTest::addColumn<qint64>("value");

    // The texts are on the machine's clock, whatever its zone.
    const auto local = [](int month, int day, int hour, int minute, int second) {
        return QDateTime(QDate(2024, month, day), QTime(hour, minute, second)).toMSecsSinceEpoch();
    };
    QTest::newRow("minutes") << "03-05-2024 09:07" << false << "2024/03/05" << "09:07" << local(3, 5, 9, 7, 0);
    // Seconds count in the value but not in the time text.
    QTest::newRow("seconds") << "03-05-2024 09:07:42" << true << "2024/03/05" << "09:07" << local(3, 5, 9, 7, 42);
    QTest::newRow("late evening") << "03-05-2024 23:59" << false << "2024/03/05" << "23:59" << local(3, 5, 23, 59, 0);
    QTest::newRow("past midnight") << "03-06-2024 00:01" << false << "2024/03/06" << "00:01" << local(3, 6, 0, 1, 0);
    QTest::newRow("summer time") << "07-14-2024 12:30" << false << "2024/07/14" << "12:30" << local(7, 14, 12, 30, 0);
    // The seconds flag must match the text exactly, and either mismatch gives empty texts and 0.
    QTest::newRow("seconds expected, none given") << "03-05-2024 09:07" << true << "" << "" << qint64(0);
    QTest::newRow("seconds where none are expected") << "03-05-2024 09:07:42" << false << "" << "" << qint64(0);
    QTest::newRow("leap day") << "02-29-2024 23:59" << false << "2024/02/29" << "23:59" << local(2, 29, 23, 59, 0);
    // Impossible days and hours, and year-first order, are refused the same way.
    QTest::newRow("no such day") << "02-30-2024 10:00" << false << "" << "" << qint64(0);
    QTest::newRow("no such hour") << "03-05-2024 24:00" << false << "" << "" << qint64(0);
    QTest::newRow("another order") << "2024-03-05 09:07" << false << "" << "" << qint64(0);
    QTest::newRow("words") << "yesterday" << false << "" << "" << qint64(0);
    // No date gives an empty day, the time Unknown and the value 0, and a null pointer is checked
    // to give the same time.
    QTest::newRow("no date") << "" << false << "" << "Unknown" << qint64(0);
}

void TestParserRules::messageDates()
{
    QFETCH(QString, text);
    QFETCH(bool, withSeconds);
    QFETCH(QString, day);
    QFETCH(QString, time);
    QFETCH(qint64, value);
    const QByteArray bytes = text.toUtf8();
    // fromLibraryText takes a raw C string and the seconds flag and returns the day text, time
    // text and millisecond value together.
    const QMessageDateText date = QMessageDateText::fromLibraryText(bytes.constData(), withSeconds);
    QCOMPARE(QString::fromStdString(date.day), day);
    QCOMPARE(QString::fromStdString(date.time), time);
    QCOMPARE(date.value, value);
    if (text.isEmpty())
        QCOMPARE(QString::fromStdString(QMessageDateText::fromLibraryText(nullptr, withSeconds).time), time);
}

void TestParserRules::readerOfManyDatesKeepsToTheClockChanges()
{
    // One reader over days before, on and after the days the clocks change in
    // much of the world, back and forth: each reads as a lone QDateTime does.
    const char* const texts[] = {"03-30-2024 23:59", "03-31-2024 01:59", "03-31-2024 02:30", "03-31-2024 03:00",
                                 "03-31-2024 12:00", "04-01-2024 00:00", "04-01-2024 09:15", "10-26-2024 23:00",
                                 "10-27-2024 02:30", "10-27-2024 03:30", "03-31-2024 02:30", "03-10-2024 02:30",
                                 "11-03-2024 01:30", "04-07-2024 02:30", "10-06-2024 02:30", "01-01-0001 00:00"};
    // One reader is reused across all texts, so 03-31-2024 02:30, which appears twice, is read
    // again after the reader has already seen that day.
    QMessageDateText::Reader reader(false);
    for (const char* text : texts) {
        const QString written = QString::fromLatin1(text);
        // The expected value parses the same text with QDate and QTime on the local zone, split at
        // the fixed positions of MM-dd-yyyy and hh:mm.
        const QDateTime expected(QDate::fromString(written.left(10), QStringLiteral("MM-dd-yyyy")),
                                 QTime::fromString(written.mid(11), QStringLiteral("hh:mm")));
        const QMessageDateText read = reader.read(text);
        // The day and time texts are compared with what QDateTime formats for the same wall time.
        QCOMPARE(QString::fromStdString(read.day), expected.toString(QStringLiteral("yyyy/MM/dd")));
        QCOMPARE(QString::fromStdString(read.time), expected.toString(QStringLiteral("hh:mm")));
        // A time the clocks skip is no time at all; one they pass twice may be either.
        if (!expected.isValid())
            QCOMPARE(read.value, 0LL);
        else
            QCOMPARE(QDateTime::fromMSecsSinceEpoch(read.value).toString(Qt::ISODate), expected.toString(Qt::ISODate));
        // Its day's start from the days the reader keeps, as a lone look-up gives it.
        QCOMPARE(reader.startOfDay(read.value), QMessageDateText::startOfDay(read.value));
    }
}

void TestParserRules::dayNodeDateIsMidnight()
{
    const auto local = [](int month, int day, int hour, int minute) {
        return QDateTime(QDate(2024, month, day), QTime(hour, minute)).toMSecsSinceEpoch();
    };
    // Adding 42000 ms adds 42 seconds, and the start of day is still local midnight.
    QCOMPARE(QMessageDateText::startOfDay(local(3, 5, 9, 7) + 42000), local(3, 5, 0, 0));
    QCOMPARE(QMessageDateText::startOfDay(local(3, 5, 23, 59)), local(3, 5, 0, 0));
    // The days on which the clocks change where they do.
    QCOMPARE(QMessageDateText::startOfDay(local(3, 31, 12, 0)), local(3, 31, 0, 0));
    QCOMPARE(QMessageDateText::startOfDay(local(10, 27, 23, 0)), local(10, 27, 0, 0));
    // Undated.
    QCOMPARE(QMessageDateText::startOfDay(0), 0LL);
}

void TestParserRules::pathsOutsideTheParsedFoldersAreMissing()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir dir(root.path());
    // backup-other shares the prefix of backup, so it tests that folders match by whole path
    // component.
    QVERIFY(dir.mkpath("backup/ab") && dir.mkpath("downloads") && dir.mkpath("backup-other") && dir.mkpath("secret"));
    const auto touch = [&dir](const QString& name) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    };
    QVERIFY(touch("backup/ab/photo") && touch("downloads/avatar.png") && touch("backup-other/photo")
            && touch("secret/key"));
    // Two links lead out of backup: one to a file and one to the whole secret folder.
    QVERIFY(QFile::link(dir.filePath("secret/key"), dir.filePath("backup/ab/link")));
    QVERIFY(QFile::link(dir.filePath("secret"), dir.filePath("backup/cd")));

    QResultPathFilter filter;
    // One folder has a trailing slash and one does not, so both forms must be accepted.
    filter.setFolders({dir.filePath("backup"), dir.filePath("downloads") + "/"});
    const auto passes = [&filter](const QString& path) {
        const QByteArray bytes = path.toUtf8();
        // A passing path comes back unchanged, and a dropped one comes back empty.
        return filter.filter(bytes.constData()) == bytes.toStdString();
    };
    const auto dropped = [&filter](const QString& path) {
        const QByteArray bytes = path.toUtf8();
        return filter.filter(bytes.constData()).empty();
    };
    QVERIFY(passes(dir.filePath("backup/ab/photo")));
    QVERIFY(passes(dir.filePath("downloads/avatar.png")));
    // A path need not exist if it lies under a listed folder.
    QVERIFY(passes(dir.filePath("backup/ab/not-yet-there")));
    QVERIFY(dropped(dir.filePath("backup-other/photo")));
    QVERIFY(dropped(dir.filePath("secret/key")));
    // Dot-dot segments are resolved before the check, so climbing out of backup is dropped, and so
    // is reaching cd through ab.
    QVERIFY(dropped(dir.filePath("backup/ab/../../secret/key")));
    // Paths through either link are dropped even though they are spelled under backup.
    QVERIFY(dropped(dir.filePath("backup/ab/link")));
    QVERIFY(dropped(dir.filePath("backup/cd/key")));
    QVERIFY(dropped(dir.filePath("backup/ab/../cd/key")));
    // A relative path is dropped, whatever it names.
    QVERIFY(dropped("backup/ab/photo"));
    QVERIFY(dropped("/etc/passwd"));
    // Empty and null input both give empty results.
    QVERIFY(filter.filter("").empty());
    QVERIFY(filter.filter(nullptr).empty());
    // A second look at a path gives the same answer.
    QVERIFY(dropped(dir.filePath("backup/ab/link")));
    QVERIFY(passes(dir.filePath("backup/ab/photo")));
}

QTEST_GUILESS_MAIN(TestParserRules)
#include "tst_parserrules.moc"
