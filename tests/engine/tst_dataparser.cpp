// The chat parser's driver: starting, the parse results it takes or refuses,
// their filter bits, stopping, quick mode and the media-kind question.

#include "AppChatFixture.h"
#include "BackupDamage.h"
#include "ChatBackupFixture.h"
#include "EventWait.h"
#include "MD5.h"
#include "MMLog.h"
#include "ParseRecorder.h"
#include "QAppFileNode.h"
#include "QChatAppCategory.h"
#include "QDataParserObject.h"
#include "QTKProjectPath.h"
#include "WhatsAppBackupWriter.h"
#include "ravel_backup_archive.h"

#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// Every recovery kind at once.
constexpr Wat_Ui::RecoveryTypes kEverything(Wat_Ui::Recovery_All);

// A PCM WAV file of a tenth of a second of silence.
QByteArray silentWave()
{
    // 800 samples at 8000 Hz make the tenth of a second.
    const quint32 samples = 800;
    QByteArray wave("RIFF");
    auto add32 = [&wave](quint32 value) { value = qToLittleEndian(value); wave.append(reinterpret_cast<const char*>(&value), 4); };
    auto add16 = [&wave](quint16 value) { value = qToLittleEndian(value); wave.append(reinterpret_cast<const char*>(&value), 2); };
    // RIFF size: the 36 header bytes after this field plus 800 × 2 = 1600 data bytes, 1636 in all.
    add32(36 + samples * 2);
    wave.append("WAVEfmt ");
    // The fmt chunk has 16 bytes: PCM (1), mono (1), 8000 Hz, 16000 bytes a second (8000 × 2),
    // 2-byte frames, 16 bits.
    add32(16);
    add16(1);
    add16(1);
    add32(8000);
    add32(16000);
    add16(2);
    add16(16);
    wave.append("data");
    add32(samples * 2);
    // 1600 zero bytes, which is silence in 16-bit PCM.
    wave.append(QByteArray(samples * 2, '\0'));
    return wave;
}

// Context for feedParser, passed through the library's void pointer.
struct SyncFeed
{
    QDataParserObject* parser;
    QList<devdata_data_category_t> before;  // categories handed over first, without data
};

// Hands the results of a synchronous library parse to the parser object, as its own thread would.
void feedParser(parse_result result, void* context)
{
    auto* feed = static_cast<SyncFeed*>(context);
    // Each held-back category is handed over once with no data, ahead of the first real result,
    // then cleared so later results go alone.
    for (devdata_data_category_t category : feed->before)
        feed->parser->onParserData(parse_result{category, nullptr});
    feed->before.clear();
    feed->parser->onParserData(result);
}

} // namespace

class TestDataParser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusesEmptyParameters_data();
    void refusesEmptyParameters();
    void successiveResultsGetSuccessiveFilterBits();
    void foreignCategoriesAreHandedBack();
    void stoppedParserStaysSilent();
    void filesAreConvertedWithoutMessages();
    void stopAmidTheFilesSilencesTheRest();
    void quickModeReportsProgressAndSkipsPictures();
    void mediaKindComesFromTheCodec();
    void viberBesideAnotherAppGetsItsDates();
    void thePreviewFlagsWhatTheRestoresCheckRefuses_data();
    void thePreviewFlagsWhatTheRestoresCheckRefuses();

private:
    // The whole log, or an empty string if the file cannot be opened.
    QString logText() const;
    // Sets the parser up for a run without letting the library start one.
    void prepareIdleRun(QDataParserObject& parser, Wat_Ui::RecoveryAppTypes apps);

    QTemporaryDir m_work;
    QString m_backup;
};

void TestDataParser::initTestCase()
{
    QVERIFY(m_work.isValid());
    // Logs into the work folder's log.txt, which logText reads back.
    MMLogEnable(1);
    QCOMPARE(MMLogInit(qPrintable(m_work.path()), "log.txt"), 1);
    m_backup = m_work.filePath("backup");
    std::string error;
    QVERIFY2(ChatBackupFixture::write(m_backup.toStdString(), nullptr, error), error.c_str());
}

QString TestDataParser::logText() const
{
    QFile log(m_work.filePath("log.txt"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

void TestDataParser::prepareIdleRun(QDataParserObject& parser, Wat_Ui::RecoveryAppTypes apps)
{
    // The missing folder makes the start fail with its log line; the tests then hand results to
    // the parser themselves.
    QVERIFY(!parser.startParser(apps, m_work.filePath("no backup here"), kEverything, false));
    QVERIFY(logText().contains("[UI] Start parser data is failed."));
}

void TestDataParser::refusesEmptyParameters_data()
{
    QTest::addColumn<int>("apps");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("categories");
    // App 1 is WhatsApp and 32 names no app the parser knows; an empty path or a zero category is
    // refused as well.
    QTest::newRow("no path") << 1 << "" << 511;
    QTest::newRow("no category") << 1 << "backup" << 0;
    QTest::newRow("no known app") << 32 << "backup" << 511;
}

void TestDataParser::refusesEmptyParameters()
{
    QFETCH(int, apps);
    QFETCH(QString, path);
    QFETCH(int, categories);
    // An empty path stays empty rather than becoming a path inside the work folder.
    const QString dbPath = path.isEmpty() ? QString() : m_work.filePath(path);
    QDataParserObject parser;
    ParseRecorder recorder(&parser);
    QVERIFY(!parser.startParser(Wat_Ui::RecoveryAppTypes(apps), dbPath, Wat_Ui::RecoveryTypes(categories), false));
    QVERIFY(logText().contains("[UI] StartParser Failed:param is empty."));
    // The folders are made all the same.
    const QString appData = QTKProjectPath::getAppDataPath();
    QVERIFY(QDir(appData + "/download").exists());
    // The cache folder is named by the MD5 hex of the path, under Temp/caches and the app's name,
    // which is left empty unless apps is 1.
    const QString digest = QString::fromStdString(MD5(dbPath.toUtf8().toStdString()).hexdigest());
    const QString appName = apps == 1 ? "WhatsApp" : "";
    QString workFolder = appData + "/Temp/caches/" + appName + "/" + digest;
    QTKProjectPath::formatPath(workFolder);
    QVERIFY2(QDir(workFolder).exists(), qPrintable(workFolder));
    // Gives stray signals time to arrive; a refused start sends neither results nor a finish.
    EventWait::letStraysShow(50);
    QVERIFY(recorder.results.isEmpty());
    QCOMPARE(recorder.finishes, 0);
}

void TestDataParser::successiveResultsGetSuccessiveFilterBits()
{
    QDataParserObject parser;
    ParseRecorder recorder(&parser);
    QVERIFY(parser.startParser(Wat_Ui::WhatsApp | Wat_Ui::WhatsAppBusiness, m_backup, kEverything, false));
    WAIT_FOR_COMPARE(recorder.finishes, 1);
    QVERIFY(!recorder.receivedElsewhere);
    QVERIFY(!recorder.results.isEmpty());
    const QList<QWhatsappMessageNode*> whatsapp = recorder.chats(1);
    const QList<QWhatsappMessageNode*> business = recorder.chats(2);
    // The fixture holds three WhatsApp chats and one WhatsApp Business chat.
    QCOMPARE(whatsapp.size(), 3);
    QCOMPARE(business.size(), 1);
    QCOMPARE(business[0]->getMessageName(), std::string("Corner Shop"));
    QCOMPARE(business[0]->getDataCategory(), 0x10000ULL);
    // Every node of a result carries its bit, down to the messages.
    for (const ParseRecorder::Result& result : recorder.results) {
        auto* node = static_cast<QBaseIOSFileNode*>(result.node);
        // Nodes of category 0x8000 must carry filter bit 1 and all others bit 2, so each app's
        // results share one bit down to the rows.
        const unsigned long long bit = node->getDataCategory() == 0x8000ULL ? 1 : 2;
        QCOMPARE(node->getFilterCategory(), bit);
        for (int d = 0; d < node->getChildrenCount(); ++d) {
            auto* day = static_cast<QBaseIOSFileNode*>(node->getChildren(d));
            QCOMPARE(day->getFilterCategory(), bit);
            // Days keep their chat's data category as well as its bit.
            QCOMPARE(day->getDataCategory(), node->getDataCategory());
            for (int m = 0; m < day->getChildrenCount(); ++m)
                QCOMPARE(static_cast<QBaseIOSFileNode*>(day->getChildren(m))->getFilterCategory(), bit);
        }
    }
    QVERIFY(logText().contains("[UI] Data parsing completed"));
}

void TestDataParser::foreignCategoriesAreHandedBack()
{
    QDataParserObject parser;
    ParseRecorder recorder(&parser);
    prepareIdleRun(parser, Wat_Ui::WhatsApp);
    // The parser is set up for WhatsApp alone; Viber and WhatsApp Business arrive first, empty,
    // and must be refused.
    SyncFeed feed{&parser, {DEVDATA_CATEGORY_VIBER, DEVDATA_CATEGORY_WHATSAPP_BUSINESS}};
    devdata_parser_t* library = devdata_parser_new(1);
    // A synchronous parse: every result has passed through feedParser before it returns, so the
    // library is released right after.
    QVERIFY(devdata_parser_start_parse_data(library, m_backup.toUtf8().constData(), DEVDATA_CATEGORY_WHATSAPP, 0,
                                            &feedParser, &feed));
    devdata_parser_release(library);
    WAIT_FOR_COMPARE(recorder.finishes, 1);
    QVERIFY(logText().contains("[UI] The data type is not resolved"));
    // The refused results took no filter bit: the first accepted one has bit 1.
    QVERIFY(!recorder.results.isEmpty());
    for (const ParseRecorder::Result& result : recorder.results)
        QCOMPARE(static_cast<QBaseIOSFileNode*>(result.node)->getFilterCategory(), 1ULL);
}

void TestDataParser::stoppedParserStaysSilent()
{
    QDataParserObject parser;
    ParseRecorder recorder(&parser);
    prepareIdleRun(parser, Wat_Ui::WhatsApp);
    // A failed start leaves the parser unstopped; only stopParser stops it.
    QVERIFY(!parser.isStopped());
    parser.stopParser();
    QVERIFY(parser.isStopped());
    SyncFeed feed{&parser, {}};
    devdata_parser_t* library = devdata_parser_new(1);
    QVERIFY(devdata_parser_start_parse_data(library, m_backup.toUtf8().constData(), DEVDATA_CATEGORY_WHATSAPP, 0,
                                            &feedParser, &feed));
    devdata_parser_release(library);
    // An empty NONE result as well, which must bring no finish either.
    parser.onParserData(parse_result{DEVDATA_CATEGORY_NONE, nullptr});
    EventWait::letStraysShow(50);
    QVERIFY(recorder.results.isEmpty());
    QCOMPARE(recorder.finishes, 0);
}

void TestDataParser::filesAreConvertedWithoutMessages()
{
    QDataParserObject parser;
    ParseRecorder recorder(&parser);
    // Photos and links only, so no chat is built.
    QVERIFY(parser.startParser(Wat_Ui::WhatsApp, m_backup, Wat_Ui::Recovery_Photos | Wat_Ui::Recovery_Links, false));
    WAIT_FOR_COMPARE(recorder.finishes, 1);
    QCOMPARE(recorder.nodesOf(1).size(), 0);
    // Page 4 gets two nodes and page 128 gets one, three results in all.
    QCOMPARE(recorder.nodesOf(4).size(), 2);
    QCOMPARE(recorder.nodesOf(128).size(), 1);
    QCOMPARE(recorder.results.size(), 3);
    // The zero-sessions line is not logged for a files-only run.
    QVERIFY(!logText().contains("[UI] The number of sessions to parse the chat software data is 0"));
}

// Files arrive several to a queued call; a stop on the first one still
// silences the others.
void TestDataParser::stopAmidTheFilesSilencesTheRest()
{
    QDataParserObject parser;
    ParseRecorder recorder(&parser);
    // The fixture's three files come in two parts, the last two together.
    connect(&parser, &QDataParserObject::emitParserData, &parser, [&] {
        // Runs on each result delivered; the stop comes once the second is recorded, while the
        // third is already in the same queued call.
        if (recorder.results.size() == 2)
            parser.stopParser();
    });
    QVERIFY(parser.startParser(Wat_Ui::WhatsApp, m_backup, Wat_Ui::Recovery_Photos | Wat_Ui::Recovery_Links, false));
    // Waits for the two results, then 100 ms more: neither the third result nor a finish arrives.
    WAIT_FOR_COMPARE(recorder.results.size(), 2);
    EventWait::letStraysShow(100);
    QCOMPARE(recorder.results.size(), 2);
    QCOMPARE(recorder.finishes, 0);
}

void TestDataParser::quickModeReportsProgressAndSkipsPictures()
{
    QDataParserObject parser;
    ParseRecorder recorder(&parser);
    // The last argument true asks for quick mode.
    QVERIFY(parser.startParser(Wat_Ui::WhatsApp, m_backup, kEverything, true));
    WAIT_FOR_COMPARE(recorder.finishes, 1);
    // One step per chat over the first half; the fixture has too few files for a file step.
    QCOMPARE(recorder.progress, QList<int>({0, 1666, 3333}));
    // Files on pages 4 and 8 come without sizes or thumbnails in quick mode.
    for (QTreeNode* node : recorder.nodesOf(4) + recorder.nodesOf(8)) {
        auto* file = static_cast<QAppFileNode*>(node);
        QCOMPARE(file->getFileSize(), 0LL);
        QCOMPARE(file->getThumbnailImage(), std::string());
    }
    const QList<QTreeNode*> documents = recorder.nodesOf(32);
    QCOMPARE(documents.size(), 1);
    auto* document = static_cast<QAppFileNode*>(documents[0]);
    // The page-32 document keeps its real size, the fixture file's byte count, but gets no file
    // type or thumbnail.
    QCOMPARE(document->getFileSize(), qint64(ChatBackupFixture::mediaBytes("4f1c.pdf").size()));
    QCOMPARE(document->getFileType(), std::string());
    QCOMPARE(document->getThumbnailImage(), std::string());
    QWhatsappMessageNode* anna = recorder.chat("Anna");
    QVERIFY(anna);
    // No message of Anna's chat carries a thumbnail either.
    for (int d = 0; d < anna->getChildrenCount(); ++d) {
        for (int m = 0; m < anna->getChildren(d)->getChildrenCount(); ++m)
            QCOMPARE(anna->getChildren(d)->getChildren(m)->getThumbnailImage(), std::string());
    }
}

void TestDataParser::mediaKindComesFromTheCodec()
{
    // An 8 × 8 red PNG, a WAV and a plain text file: the kind comes from what each file holds.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString png = m_work.filePath("picture.png");
    QVERIFY(picture.save(png, "PNG"));
    QFile wave(m_work.filePath("sound.wav"));
    QVERIFY(wave.open(QIODevice::WriteOnly) && wave.write(silentWave()) > 0);
    wave.close();
    QFile text(m_work.filePath("notes.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly) && text.write("plain words, no media") > 0);
    text.close();

    QCOMPARE(fileTypeParseCallback(png.toUtf8().constData()), DEVDATA_MEDIA_IMAGE);
    QCOMPARE(fileTypeParseCallback(wave.fileName().toUtf8().constData()), DEVDATA_MEDIA_AUDIO);
    QCOMPARE(fileTypeParseCallback(text.fileName().toUtf8().constData()), DEVDATA_MEDIA_NONE);
    // A missing file and a null path both give no media kind rather than an error.
    QCOMPARE(fileTypeParseCallback(m_work.filePath("missing.mp4").toUtf8().constData()), DEVDATA_MEDIA_NONE);
    QCOMPARE(fileTypeParseCallback(nullptr), DEVDATA_MEDIA_NONE);
}

QTEST_GUILESS_MAIN(TestDataParser)
void TestDataParser::viberBesideAnotherAppGetsItsDates()
{
    const QString backup = m_work.filePath("viber and line");
    std::string error;
    QVERIFY2(AppChatFixture::write(backup.toStdString(), DEVDATA_CATEGORY_VIBER | DEVDATA_CATEGORY_LINE, nullptr,
                                   error),
             error.c_str());
    QDataParserObject parser;
    ParseRecorder recorder(&parser);
    // A backup holding both Viber and LINE chats, read for messages only.
    QVERIFY(parser.startParser(Wat_Ui::Viber | Wat_Ui::Line, backup, Wat_Ui::Recovery_Messages, false));
    WAIT_FOR_COMPARE(recorder.finishes, 1);
    // The fixture's first text date as local time, in the format the days and times use, compared
    // with the partner's first message.
    const QString firstText
        = QDateTime::fromSecsSinceEpoch(qint64(AppChatFixture::firstTextDate())).toString("yyyy/MM/dd hh:mm");
    QSet<unsigned long long> apps;
    for (const ParseRecorder::Result& result : recorder.results) {
        auto* chat = static_cast<QWhatsappMessageNode*>(result.node);
        // The starred node is skipped: it belongs to no single app.
        if (chat->getIsStarred())
            continue;
        apps << chat->getDataCategory();
        QVERIFY(chat->getChildrenCount() > 0);
        // Every message of the fixture is dated: no day without a date.
        for (int d = 0; d < chat->getChildrenCount(); ++d)
            QVERIFY(!static_cast<QWhatsappMessageNode*>(chat->getChildren(d))->getMSGDate().empty());
        // Only the partner's chat is checked for its first message's date and time, taken from its
        // first day's first row.
        if (chat->getMessageName() == AppChatFixture::peopleOf(chat->getDataCategory()).partner.name) {
            auto* first = static_cast<QWhatsappMessageNode*>(chat->getChildren(0)->getChildren(0));
            QCOMPARE(QString::fromStdString(first->getMSGDate() + " " + first->getMSGTime()), firstText);
        }
    }
    // Both apps delivered chats, not just one of them.
    QCOMPARE(apps, (QSet<unsigned long long>{DEVDATA_CATEGORY_VIBER, DEVDATA_CATEGORY_LINE}));
}

void TestDataParser::thePreviewFlagsWhatTheRestoresCheckRefuses_data()
{
    QTest::addColumn<int>("app");
    QTest::addColumn<QString>("bundleId");
    QTest::addColumn<QString>("mediaDomain");
    QTest::addColumn<bool>("listable");
    // Four rows: each app once with its files listable and once with its manifest rows spoilt.
    for (bool listable : {true, false}) {
        const char* which = listable ? "sound" : "media files not listable";
        QTest::addRow("LINE, %s", which) << int(Wat_Ui::Line) << "jp.naver.line" << "AppDomain-jp.naver.line"
                                         << listable;
        QTest::addRow("Viber, %s", which) << int(Wat_Ui::Viber) << "com.viber" << "AppDomain-com.viber" << listable;
    }
}

// An app whose file list cannot be loaded: the restore's check finds it
// damaged, and the preview ends saying the backup did not read whole, with
// none of the app's chats; a sound one reads whole in both.
void TestDataParser::thePreviewFlagsWhatTheRestoresCheckRefuses()
{
    QFETCH(int, app);
    QFETCH(QString, bundleId);
    QFETCH(QString, mediaDomain);
    QFETCH(bool, listable);
    const auto apps = Wat_Ui::RecoveryAppTypes(Wat_Ui::RecoveryAppType(app));
    // The data category the fixture writes for the chosen app.
    const unsigned long long category = chatDataCategoryOf(apps);
    // One folder per data tag, so no row reads another row's backup.
    const QString backup = m_work.filePath("flagged " + QString(QTest::currentDataTag()));
    std::string error;
    QVERIFY2(AppChatFixture::write(backup.toStdString(), category, nullptr, error), error.c_str());
    if (!listable)
        QVERIFY(BackupDamage::spoilManifestRows(backup, mediaDomain));

    ravel::BackupReader check;
    QVERIFY(check.open(backup.toStdString()));
    // The restore's check, given a callback that always answers true, finds the app Sound only
    // when it is listable.
    const ravel::ChatDatabaseState state = check.checkChatDatabase(bundleId.toStdString(), [] { return true; });
    QCOMPARE(state == ravel::ChatDatabaseState::Sound, listable);

    QDataParserObject parser;
    ParseRecorder recorder(&parser);
    QVERIFY(parser.startParser(apps, backup, Wat_Ui::Recovery_Messages, false));
    WAIT_FOR_COMPARE(recorder.finishes, 1);
    // The preview reports a whole read only when the files are listable, and only then does the
    // partner's chat appear.
    QCOMPARE(recorder.lastFinishOk, listable);
    QCOMPARE(recorder.chat(AppChatFixture::peopleOf(category).partner.name) != nullptr, listable);
}

#include "tst_dataparser.moc"
