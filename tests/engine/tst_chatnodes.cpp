// The nodes of a parsed backup and the pictures that stand for attachments and files.

#include "QAppFileNode.h"
#include "QAppFilePictures.h"
#include "QAttachmentIcon.h"
#include "QScanContentNode.h"
#include "QScanDataTypeNode.h"
#include "QTKProjectPath.h"
#include "QWhatsappAttachmentsNode.h"
#include "QWhatsappMessageNode.h"

#include <QtTest>

// Qt Test fixture whose private slots each run as one test case. A slot ending in _data fills a
// table, and the slot of the same name without the suffix then runs once per row of it.
class TestChatNodes : public QObject
{
    Q_OBJECT

private slots:
    void newNodeReadsItsDefaults();
    void fieldsLiveUnderTheirKeys();
    void messageTextIsTheItemName();
    void dayNodesAreFoundByName();
    void attachmentNodesStandForFiles();
    void attachmentPictures_data();
    void attachmentPictures();
    void fileIcons_data();
    void fileIcons();
    void mediaDefaultPictures();
    void aChatsSpanTakesInEachDate_data();
    void aChatsSpanTakesInEachDate();
};

// Checks what freshly built nodes report before any setter runs. A base file node built from a
// name and 1 is expected to be previewable and exportable but not playable, protected or a file
// type. Its categories and size are expected to be zero, its strings empty and its model index
// invalid.
void TestChatNodes::newNodeReadsItsDefaults()
{
    QBaseIOSFileNode node("file", 1);
    QVERIFY(node.getIsCanPreview());
    QVERIFY(!node.getIsPlayFile());
    QVERIFY(node.getIsExport());
    QVERIFY(!node.getModelIndex().isValid());
    QCOMPARE(node.getFileDataType(), 0ULL);
    QCOMPARE(node.getDataCategory(), 0ULL);
    QCOMPARE(node.getFilterCategory(), 0ULL);
    QCOMPARE(node.getSourceFilePath(), std::string());
    QCOMPARE(node.getFileSize(), 0LL);
    QCOMPARE(node.getFileName(), std::string());
    QVERIFY(!node.getIsProtected());
    QVERIFY(!node.getIsFileType());
    QCOMPARE(node.getHeadImageThumbnail(), std::string());

    // A message node built from its text alone, checked for the fields a chat node adds.
    QWhatsappMessageNode message("hello");
    // The list starts with an entry so that the check below proves getContactList clears its
    // argument instead of only appending to it. A node with no contacts must leave it empty.
    QStringList contacts{"stale"};
    message.getContactList(contacts);
    QVERIFY(contacts.isEmpty());
    QCOMPARE(message.getAttachmentType(), 0ULL);
    QCOMPARE(message.getMsgMinDate(), 0LL);
    QVERIFY(!message.getIsBroadcast());
}

// Each setter is paired with a read through the raw key string, not through its getter. Renaming a
// key constant would then fail here rather than silently breaking the readers that go by key.
void TestChatNodes::fieldsLiveUnderTheirKeys()
{
    // The views and the export read some fields by key, so the keys are part of the model.
    QWhatsappMessageNode node("text");
    node.setMessageName("Family");
    node.setMSGDate("2024/03/05");
    node.setMSGTime("09:07");
    node.setContactName("Carl");
    node.setAttachmentType(11);
    // A millisecond count well beyond 32 bits, so the int64 key path must keep all 64 bits.
    node.setMsgDateValue(1709629620000LL);
    // Only bit 31 set. A value passed through a signed 32-bit int would sign-extend and no longer
    // compare equal as an unsigned 64-bit number.
    node.setFilterCategory(1ULL << 31);
    node.setIsSelfSeed(true);
    QCOMPARE(node.getStringValue("NODE_MSG_NAME_"), std::string("Family"));
    QCOMPARE(node.getStringValue("MSG_TIME_Key"), std::string("2024/03/05"));
    QCOMPARE(node.getStringValue("File_Time_Key"), std::string("09:07"));
    QCOMPARE(node.getStringValue("MSG_CONTACT_NAME"), std::string("Carl"));
    QCOMPARE(node.getInt64Value("MSG_ATTACHMENT_TYPE"), 11LL);
    QCOMPARE(node.getInt64Value("SMG_MSG_DATA_VALE_KEY"), 1709629620000LL);
    QCOMPARE(node.getFilterCategory(), 1ULL << 31);
    QVERIFY(node.getBoolValue("Self_Seed_Msg_Key"));

    QAppFileNode file(QAppFileNode::AppFileDocument, "report.PDF");
    file.setFileType("PDF");
    // Five billion bytes is more than 2^32, so a size truncated to 32 bits on the way in or out
    // fails this compare.
    file.setFileSize(5000000000LL);
    QCOMPARE(file.getAppFileType(), QAppFileNode::AppFileDocument);
    QCOMPARE(file.getStringValue("APPFILE_FILETYPE_KEY"), std::string("PDF"));
    QCOMPARE(file.getFileSize(), 5000000000LL);
    // Neither the app name nor the domain is set on this node, so both are expected to read back
    // as empty strings.
    QCOMPARE(file.getAppName(), std::string());
    QCOMPARE(file.getDomain(), std::string());

    QScanContentNode contact("Bob", 1);
    contact.setAccount("+49 151 999");
    QCOMPARE(contact.getStringValue("CONTENT_ACCOUNT_KEY"), std::string("+49 151 999"));

    QScanDataTypeNode category("Photos", 1);
    // The classify type is read both through its getter and through its int key. Both must give 4
    // for Wat_Ui::Recovery_Photos.
    category.setClassifyType(Wat_Ui::Recovery_Photos);
    QCOMPARE(category.getClassifyType(), 4);
    QCOMPARE(category.getIntValue("NODE_TYPECLASSIFY_KEY"), 4);
}

// The message text and the item name are one field. Setting either one must be seen through the
// other. Marking the node as a file message must also make it report itself as a file type.
void TestChatNodes::messageTextIsTheItemName()
{
    QMessageNode node("first");
    QCOMPARE(node.getMessage(), std::string("first"));
    node.setMessage("second");
    QCOMPARE(node.getItemName(), std::string("second"));
    node.setItemName("third");
    QCOMPARE(node.getMessage(), std::string("third"));
    node.setIsFileMsg(true);
    QVERIFY(node.getIsFileType());
}

// Day nodes are found by their date string. Setting the same name again replaces the earlier
// pointer. Names never set, including the empty one before it is used, give null.
void TestChatNodes::dayNodesAreFoundByName()
{
    QWhatsappMessageNode chat("");
    QWhatsappMessageNode first("");
    QWhatsappMessageNode second("");
    QCOMPARE(chat.getDataNode("2024/03/05"), nullptr);
    chat.setDataNode("2024/03/05", &first);
    QCOMPARE(chat.getDataNode("2024/03/05"), &first);
    chat.setDataNode("2024/03/05", &second);
    QCOMPARE(chat.getDataNode("2024/03/05"), &second);
    QCOMPARE(chat.getDataNode(""), nullptr);
    // The tree node's own data-node link is another thing.
    QCOMPARE(chat.getDataNode(), nullptr);

    // Names that come out of their order, before, between and after the others.
    QWhatsappMessageNode days[5]{QWhatsappMessageNode(""), QWhatsappMessageNode(""), QWhatsappMessageNode(""),
                                 QWhatsappMessageNode(""), QWhatsappMessageNode("")};
    // The names are given out of sorted order, including an empty name and a date of the previous
    // year. fitChildLists therefore has reordering to do. Index 2 is then taken over by &first.
    const std::string names[5] = {"2024/03/07", "2023/12/31", "2024/03/06", "", "2024/03/08"};
    for (int i = 0; i < 5; ++i)
        chat.setDataNode(names[i], &days[i]);
    chat.setDataNode("2024/03/06", &first);
    // After fitChildLists every mapping must survive. "2024/03/05" still gives &second from before
    // the batch, and the overwritten "2024/03/06" gives &first, not days[2].
    chat.fitChildLists();
    QCOMPARE(chat.getDataNode("2024/03/05"), &second);
    QCOMPARE(chat.getDataNode("2024/03/06"), &first);
    // Index 2 is left out because its name now maps to &first.
    for (int i : {0, 1, 3, 4})
        QCOMPARE(chat.getDataNode(names[i]), &days[i]);
    // A prefix of a stored name and a name after the last one both miss. Lookup is therefore by
    // the whole name, never by nearest or by prefix.
    QCOMPARE(chat.getDataNode("2024/03/0"), nullptr);
    QCOMPARE(chat.getDataNode("2024/03/09"), nullptr);
}

// An attachment node reports itself as a file from construction. Its date reads the same through
// getDate and through its key. setIsSelfSeed is stored under the attachment's from-me key.
void TestChatNodes::attachmentNodesStandForFiles()
{
    QWhatsappAttachmentsNode node("photo.jpg");
    QVERIFY(node.getIsFileType());
    node.setDate("2024/03/05");
    node.setSize(4096);
    node.setIsSelfSeed(true);
    QCOMPARE(node.getDate(), std::string("2024/03/05"));
    QCOMPARE(node.getStringValue("MSG_ATTACH_DATE_KEY"), std::string("2024/03/05"));
    QCOMPARE(node.getSize(), 4096LL);
    QVERIFY(node.getBoolValue("MSG_ATTACH_FROM_ME_KEY"));
}

// Each row pairs an attachment kind and the alternative flag with the expected path below the
// resource folder. The kinds not listed, including -1 and the gaps between listed kinds, must give
// no picture at all.
void TestChatNodes::attachmentPictures_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("alternative");
    QTest::addColumn<QString>("picture");
    QTest::newRow("voice message") << 2 << false << "/image/icon/file/voice_chat.png";
    // Kind 2 is the row where the alternative flag selects a different file, the _r variant.
    QTest::newRow("voice message, alternative") << 2 << true << "/image/icon/file/voice_chat_r.png";
    QTest::newRow("video call") << 3 << true << "/image/icon/file/video_call.png";
    QTest::newRow("voice call") << 4 << false << "/image/icon/file/voice_call.png";
    QTest::newRow("video") << 6 << false << "/image/icon/message/video_icon.png";
    QTest::newRow("audio") << 7 << false << "/image/icon/message/music_icon.png";
    QTest::newRow("image") << 8 << true << "/image/icon/message/photo_icon.png";
    QTest::newRow("contact card") << 11 << false << "/image/icon/file/head.png";
    QTest::newRow("location") << 12 << false << "/image/icon/file/location.png";
    // Each unlisted kind gets a row name built from its number, so a failing row names the kind.
    for (int kind : {-1, 0, 1, 5, 9, 10, 13})
        QTest::newRow(qPrintable(QString("none for %1").arg(kind))) << kind << false << QString();
}

void TestChatNodes::attachmentPictures()
{
    QFETCH(int, kind);
    QFETCH(bool, alternative);
    QFETCH(QString, picture);
    // An empty picture column means an empty QString, not the bare resource folder. Otherwise the
    // row's path is appended to the resource path.
    const QString expected = picture.isEmpty() ? QString() : QTKProjectPath::getResourcePath() + picture;
    QCOMPARE(getAttachmentIconPath(kind, alternative), expected);
}

// Several extensions share one icon. The PDF and Docx rows show that matching ignores case. An
// empty suffix, an unknown one and a two-part one like tar.gz all fall back to unkown.png, spelled
// as the resource file is.
void TestChatNodes::fileIcons_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("icon");
    const QList<QPair<QString, QString>> table = {
        {"doc", "doc.png"}, {"docx", "doc.png"}, {"xls", "xlsx.png"}, {"xlsx", "xlsx.png"}, {"ppt", "pptx.png"},
        {"pptx", "pptx.png"}, {"pdf", "pdf.png"}, {"txt", "txt.png"}, {"zip", "rar.png"}, {"rar", "rar.png"},
        {"mp3", "mp3.png"}, {"wav", "mp3.png"}, {"flac", "mp3.png"}, {"aac", "mp3.png"}, {"m4a", "mp3.png"},
        {"thumb", "photo.png"}, {"jpg", "photo.png"}, {"jpeg", "photo.png"}, {"gif", "photo.png"},
        {"png", "png.png"}, {"dmg", "dmg.png"}, {"epub", "epub.png"}, {"keynote", "keynote.png"},
        {"numbers", "number.png"}, {"pages", "pages.png"}, {"mov", "video.png"}, {"mp4", "video.png"},
        {"PDF", "pdf.png"}, {"Docx", "doc.png"}, {"", "unkown.png"}, {"exe", "unkown.png"}, {"tar.gz", "unkown.png"},
    };
    // Rows are named after the extension. The empty one gets a readable name instead of a blank
    // row label.
    for (const auto& row : table)
        QTest::newRow(qPrintable(row.first.isEmpty() ? QString("no suffix") : row.first)) << row.first << row.second;
}

void TestChatNodes::fileIcons()
{
    QFETCH(QString, extension);
    QFETCH(QString, icon);
    // Every extension resolves inside the one folder /image/icon/file/ under the resource path.
    QCOMPARE(QAppFilePictures::getFileThumbnailPath(extension),
             QTKProjectPath::getResourcePath() + "/image/icon/file/" + icon);
}

// Default pictures by app file type: images and stickers share def_image.png, while video and
// audio each have their own. A document gets an empty string, so callers must read empty as "no
// default picture".
void TestChatNodes::mediaDefaultPictures()
{
    // Kept as a std::string because defaultPicture returns std::string, unlike the QString icon
    // lookups above.
    const std::string folder = (QTKProjectPath::getResourcePath() + "/image/MainWgt/Recovery/").toStdString();
    QCOMPARE(QAppFilePictures::defaultPicture(QAppFileNode::AppFileImage), folder + "def_image.png");
    QCOMPARE(QAppFilePictures::defaultPicture(QAppFileNode::AppFileSticker), folder + "def_image.png");
    QCOMPARE(QAppFilePictures::defaultPicture(QAppFileNode::AppFileVideo), folder + "def_video.png");
    QCOMPARE(QAppFilePictures::defaultPicture(QAppFileNode::AppFileAudio), folder + "def_audio.png");
    QCOMPARE(QAppFilePictures::defaultPicture(QAppFileNode::AppFileDocument), std::string());
}

QTEST_GUILESS_MAIN(TestChatNodes)
void TestChatNodes::aChatsSpanTakesInEachDate_data()
{
    // Each row is a sequence of dates passed to takeInDate in order, with the minimum and maximum
    // expected afterwards.
    QTest::addColumn<QList<qint64>>("dates");
    QTest::addColumn<qint64>("earliest");
    QTest::addColumn<qint64>("latest");
    const qint64 march5 = 1709596800000;
    // One day later: 24 × 3600 × 1000 = 86,400,000 ms.
    const qint64 march6 = march5 + 86400000;
    QTest::newRow("two days") << QList<qint64>{march6, march5} << march5 << march6;
    // After takeInDate(0) the span reads 0. The following march5 must then replace both ends,
    // giving min = max = march5, so a leading 0 does not survive as the minimum.
    QTest::newRow("a date of 0 is replaced by the next") << QList<qint64>{0, march5} << march5 << march5;
    // With 0 arriving after march5, the expected minimum is 0 while the maximum stays march5. A
    // zero taken in later counts as a date.
    QTest::newRow("a date of 0 last") << QList<qint64>{march5, 0} << qint64(0) << march5;
    // With no calls at all, both ends keep their initial 0.
    QTest::newRow("none") << QList<qint64>{} << qint64(0) << qint64(0);
}

// The starred node's span, taken in as its copies are added.
void TestChatNodes::aChatsSpanTakesInEachDate()
{
    QFETCH(QList<qint64>, dates);
    QFETCH(qint64, earliest);
    QFETCH(qint64, latest);
    QWhatsappMessageNode starred("Starred Messages");
    // Dates are taken in one at a time, as each starred copy is added to the node.
    for (qint64 date : dates)
        starred.takeInDate(date);
    QCOMPARE(starred.getMsgMinDate(), earliest);
    QCOMPARE(starred.getMsgMaxDate(), latest);
}

#include "tst_chatnodes.moc"
