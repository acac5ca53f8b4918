// The message bubbles over a scanned chat: the body kind of each attachment,
// the row heights, the sides and colours, the check boxes and their presses,
// the file size read from disk, and the whole texts of box bubbles as tool tips.

#include "BubbleView.h"
#include "QTestInterfaceLanguage.h"
#include "ViewerBackup.h"

#include <QHelpEvent>
#include <QPaintEngine>
#include <QScopeGuard>
#include <QTextItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

namespace {

// A paint device that keeps the texts drawn on it, and nothing else.
class TextRecorder : public QPaintDevice
{
public:
    // The size given here is what metric() reports as the device's width and height, and so it
    // bounds what a render onto this device covers.
    explicit TextRecorder(const QSize& size) : m_size(size) {}
    // The engine is mutable so that this const override can hand out a writable engine; every
    // painter begun on this device draws through it.
    QPaintEngine* paintEngine() const override { return &m_engine; }
    const QStringList& texts() const { return m_engine.texts; }

protected:
    // Width and height come from the stored size, with depth 32 and a pixel ratio of 1. The
    // millimetre sizes assume 96 pixels per inch: 960 pixels are 10 inches, which is 254 mm. Every
    // other metric, the dots-per-inch values among them, falls to the default of 96.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        case PdmWidthMM: case PdmHeightMM: return m_size.width() * 254 / 960;
        default: return 96;
        }
    }

private:
    // Claiming every feature keeps QPainter from emulating any of them. Only drawTextItem keeps
    // anything; pixmaps, paths and state changes are dropped.
    struct Engine : QPaintEngine
    {
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        // Texts are appended in the order they are drawn, one entry per text item. Later checks
        // match substrings of these entries, not whole entries.
        void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
        Type type() const override { return QPaintEngine::User; }
        QStringList texts;
    };
    QSize m_size;
    // This is mutable because the const paintEngine() must return a pointer to it.
    mutable Engine m_engine;
};

} // namespace

class TestMessageBubbles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fileShowType_data();
    void fileShowType();
    void checkBoxRects();
    void linkMakesATextTaller();
    void groupRowsOfBroadcastChatsOnly();
    void rowHeightsOfFixedBodies_data();
    void rowHeightsOfFixedBodies();
    void bubbleSidesAndColours();
    void starredBubblesAreGreenOnTheLeft();
    void ownStarredMessagesAreOnTheLeftToo();
    void starredSendersShowInTheInterfaceLanguage();
    void checkBoxPressesAskForTheOtherState_data();
    void checkBoxPressesAskForTheOtherState();
    void hiddenCheckBoxesTakeNoPress();
    void zeroFileSizeIsReadFromDiskOnce();
    void containsLink_data();
    void containsLink();
    void boxBubblesShowTheirWholeTextsAsToolTip_data();
    void boxBubblesShowTheirWholeTextsAsToolTip();

private:
    // Finds the message at the given time in Anna's chat of the shared backup. The result may be
    // null; most callers check it with QVERIFY before they use it.
    QWhatsappMessageNode* anna(const char* time) const
    {
        return ViewerBackup::messageAt(m_backup.chat(ViewerBackup::kAnna), time);
    }
    // Shows the view, waits for it to be exposed and grabs its viewport. It returns a null image
    // when the window never appears, and each caller checks for that.
    QImage paintedChat(BubbleView& bubbles) const;

    // The temporary directory holds the backup that is loaded once and used by every test, so a
    // test that changes a message restores it afterwards.
    QTemporaryDir m_work;
    ViewerBackup m_backup;
};

// A failed load stops the whole run and reports the loader's error text.
void TestMessageBubbles::initTestCase()
{
    QVERIFY(m_work.isValid());
    QString error;
    QVERIFY2(m_backup.load(m_work.filePath("backup"), error), qPrintable(error));
}

QImage TestMessageBubbles::paintedChat(BubbleView& bubbles) const
{
    bubbles.view.show();
    if (!QTest::qWaitForWindowExposed(&bubbles.view))
        return QImage();
    return bubbles.view.viewport()->grab().toImage();
}

// The time picks a message in Anna's chat. A non-empty text replaces that message's text for the
// row only. The document at 09:13 appears twice: with its own text it is ShowFile, and with "the
// report" it is ShowFileWithText, so the kind depends on the text as well as the attachment. A
// link is expected to show like media.
void TestMessageBubbles::fileShowType_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::newRow("plain text") << "09:07" << QString() << int(QMessageTreeViewDelegate::ShowText);
    QTest::newRow("picture with caption") << "09:10" << QString() << int(QMessageTreeViewDelegate::ShowMedia);
    QTest::newRow("video") << "09:11" << QString() << int(QMessageTreeViewDelegate::ShowMedia);
    QTest::newRow("voice message") << "09:12" << QString() << int(QMessageTreeViewDelegate::ShowVoice);
    QTest::newRow("document") << "09:13" << QString() << int(QMessageTreeViewDelegate::ShowFile);
    QTest::newRow("document with text") << "09:13" << QString("the report") << int(QMessageTreeViewDelegate::ShowFileWithText);
    QTest::newRow("contact card") << "09:15" << QString() << int(QMessageTreeViewDelegate::ShowCard);
    QTest::newRow("location") << "09:16" << QString() << int(QMessageTreeViewDelegate::ShowLocation);
    QTest::newRow("link, shown like media") << "09:17" << QString() << int(QMessageTreeViewDelegate::ShowMedia);
    QTest::newRow("voice call") << "09:21" << QString() << int(QMessageTreeViewDelegate::ShowCall);
}

void TestMessageBubbles::fileShowType()
{
    QFETCH(QString, time);
    QFETCH(QString, text);
    QFETCH(int, kind);
    QMessageTreeViewDelegate delegate;
    QWhatsappMessageNode* message = anna(qPrintable(time));
    QVERIFY(message);
    const std::string kept = message->getMessage();
    if (!text.isEmpty())
        message->setMessage(text.toStdString());
    QCOMPARE(delegate.getFileShowType(message), kind);
    message->setMessage(kept);
    // A null message falls back to the plain text kind.
    QCOMPARE(delegate.getFileShowType(nullptr), int(QMessageTreeViewDelegate::ShowText));
}

void TestMessageBubbles::checkBoxRects()
{
    QMessageTreeViewDelegate delegate;
    // The corners are inclusive, so the box is 16 by 16 pixels. The check box area grows from 15
    // to 38 pixels wide once boxes are shown.
    QCOMPARE(delegate.getMsgCheckBoxRect(), QRect(QPoint(11, 20), QPoint(26, 35)));
    QCOMPARE(delegate.getCheckBoxAreaW(), 15);
    delegate.setShowCheckBox(true);
    QCOMPARE(delegate.getCheckBoxAreaW(), 38);
}

void TestMessageBubbles::linkMakesATextTaller()
{
    BubbleView bubbles;
    bubbles.show(m_backup.chat(ViewerBackup::kAnna), QMessageTreeViewDelegate::OrdinaryChat);
    QWhatsappMessageNode* reply = anna("09:08");
    const std::string kept = reply->getMessage();
    const QModelIndex index = bubbles.indexOf(reply);
    QVERIFY(index.isValid());
    // The two texts have the same length and differ only in the scheme, so the difference in
    // height comes from the link alone. "httpsX//" is not a scheme and so is no link.
    reply->setMessage("see https://example.org/a");
    // Every height is taken through the delegate's sizeHint with the view's own option for the
    // row, so the same width applies to all three texts.
    const int withLink = bubbles.delegate.sizeHint(bubbles.optionFor(index), index).height();
    reply->setMessage("see httpsX//example.org/a");
    const int without = bubbles.delegate.sizeHint(bubbles.optionFor(index), index).height();
    reply->setMessage("");
    const int empty = bubbles.delegate.sizeHint(bubbles.optionFor(index), index).height();
    // The reply's text is restored before the comparisons, so a failing comparison still leaves
    // the shared backup unchanged.
    reply->setMessage(kept);
    QCOMPARE(withLink - without, 10);
    // An empty text adds nothing: margins 5 + 5, title 20, text margins 12 + 12.
    QCOMPARE(empty, 54);
}

void TestMessageBubbles::groupRowsOfBroadcastChatsOnly()
{
    BubbleView bubbles;
    QWhatsappMessageNode* family = m_backup.chat(ViewerBackup::kFamily);
    QVERIFY(family->getIsBroadcast());
    bubbles.show(family, QMessageTreeViewDelegate::BroadcastChat);
    const QModelIndex day = bubbles.proxy.index(0, 0);
    // In a broadcast chat the first row is a day row, which is as wide as its visual rectangle and
    // 38 pixels tall. In an ordinary chat the same row has a size of zero.
    QCOMPARE(bubbles.delegate.sizeHint(bubbles.optionFor(day), day), QSize(bubbles.view.visualRect(day).width(), 38));
    bubbles.show(family, QMessageTreeViewDelegate::OrdinaryChat);
    const QModelIndex hidden = bubbles.proxy.index(0, 0);
    QCOMPARE(bubbles.delegate.sizeHint(bubbles.optionFor(hidden), hidden), QSize(0, 0));
}

void TestMessageBubbles::rowHeightsOfFixedBodies_data()
{
    QTest::addColumn<QString>("time");
    // This gives 89 pixels for voice messages and calls, and 103 for locations, contact cards and
    // files without text.
    QTest::addColumn<int>("height");
    // Image margins 5 + 5 and the title's 20 around each fixed body.
    QTest::newRow("voice message") << "09:12" << 10 + 20 + 59;
    QTest::newRow("call") << "09:21" << 10 + 20 + 59;
    QTest::newRow("location") << "09:16" << 10 + 20 + 73;
    QTest::newRow("contact card") << "09:15" << 10 + 20 + 73;
    QTest::newRow("file without text") << "09:13" << 10 + 20 + 73;
}

void TestMessageBubbles::rowHeightsOfFixedBodies()
{
    QFETCH(QString, time);
    QFETCH(int, height);
    BubbleView bubbles;
    bubbles.show(m_backup.chat(ViewerBackup::kAnna), QMessageTreeViewDelegate::OrdinaryChat);
    const QModelIndex index = bubbles.indexOf(anna(qPrintable(time)));
    QVERIFY(index.isValid());
    QCOMPARE(bubbles.delegate.sizeHint(bubbles.optionFor(index), index).height(), height);
}

void TestMessageBubbles::bubbleSidesAndColours()
{
    BubbleView bubbles;
    bubbles.show(m_backup.chat(ViewerBackup::kAnna), QMessageTreeViewDelegate::OrdinaryChat);
    // Colours are read from the grabbed viewport, so the view must be exposed; otherwise the image
    // is null and the test stops.
    const QImage painted = paintedChat(bubbles);
    QVERIFY(!painted.isNull());
    // Anna's greeting on the left in white, the owner's reply on the right in green.
    const QRect greeting = bubbles.view.visualRect(bubbles.indexOf(anna("09:07")));
    const QRect reply = bubbles.view.visualRect(bubbles.indexOf(anna("09:08")));
    // The sample row lies a fixed distance below the row's top, inside the bubble body. The same
    // offset is used by every colour check in this file.
    const int greetingMiddle = greeting.top() + 36 + 5 + 4;
    // The left bubble starts 15 pixels after the row's left edge, 4 pixels further in is white,
    // and 20 pixels from the right edge is the grey of the background.
    QCOMPARE(painted.pixelColor(greeting.left() + 15 + 4, greetingMiddle), QColor(255, 255, 255));
    QCOMPARE(painted.pixelColor(greeting.right() - 20, greetingMiddle), QColor(239, 239, 239));
    const int replyMiddle = reply.top() + 36 + 5 + 4;
    // The owner's bubble mirrors this: green 19 pixels from the right edge and background grey 40
    // pixels from the left.
    QCOMPARE(painted.pixelColor(reply.right() - 15 - 4, replyMiddle), QColor(208, 250, 198));
    QCOMPARE(painted.pixelColor(reply.left() + 40, replyMiddle), QColor(239, 239, 239));
}

void TestMessageBubbles::starredBubblesAreGreenOnTheLeft()
{
    BubbleView bubbles;
    QWhatsappMessageNode* starred = m_backup.starred();
    QVERIFY(starred);
    bubbles.show(starred, QMessageTreeViewDelegate::StarredEntry);
    const QImage painted = paintedChat(bubbles);
    QVERIFY(!painted.isNull());
    int bubbleCount = 0;
    // Day rows are skipped, so only message bubbles are counted. Each one must be green on the
    // left with background grey near the right edge.
    for (int row = 0; row < bubbles.proxy.rowCount(); ++row) {
        const QModelIndex index = bubbles.proxy.index(row, 0);
        if (bubbles.proxy.isDayRow(index))
            continue;
        const QRect message = bubbles.view.visualRect(index);
        const int middle = message.top() + 36 + 5 + 4;
        QCOMPARE(painted.pixelColor(message.left() + 15 + 4, middle), QColor(208, 250, 198));
        QCOMPARE(painted.pixelColor(message.right() - 20, middle), QColor(239, 239, 239));
        ++bubbleCount;
    }
    // The starred entry of the backup holds exactly two starred messages.
    QCOMPARE(bubbleCount, 2);
}

// The starred copy of a message the owner sent stands on the left like every
// other bubble of the starred entry, with its check box and its press there.
void TestMessageBubbles::ownStarredMessagesAreOnTheLeftToo()
{
    QWhatsappMessageNode* starred = m_backup.starred();
    QVERIFY(starred && starred->getChildrenCount() > 0);
    // The starred entry's first child wraps the starred copy, and that copy is its first child.
    auto* wrapper = dynamic_cast<QWhatsappMessageNode*>(starred->getChildren(0));
    QVERIFY(wrapper && wrapper->getChildrenCount() > 0);
    auto* own = dynamic_cast<QWhatsappMessageNode*>(wrapper->getChildren(0));
    QVERIFY(own);
    // The copy is marked as the owner's own message for this test only. The scope guard clears the
    // mark again even when a QVERIFY returns early.
    own->setIsSelfSeed(true);
    const auto restore = qScopeGuard([own] { own->setIsSelfSeed(false); });
    BubbleView bubbles;
    bubbles.delegate.setShowCheckBox(true);
    bubbles.show(starred, QMessageTreeViewDelegate::StarredEntry);
    const QImage painted = paintedChat(bubbles);
    QVERIFY(!painted.isNull());
    const QModelIndex index = bubbles.indexOf(own);
    QVERIFY(index.isValid());
    const QRect message = bubbles.view.visualRect(index);
    // The green bubble lies in the row's left half, behind its check box.
    const int middle = message.top() + 36 + 5 + 4;
    QRect green;
    // Every green pixel along the sample row is united into one rectangle, so its right edge is
    // the rightmost green pixel.
    for (int x = message.left(); x <= message.right(); ++x) {
        if (painted.pixelColor(x, middle) == QColor(208, 250, 198))
            green |= QRect(x, middle, 1, 1);
    }
    QVERIFY(!green.isEmpty());
    QVERIFY(green.right() < message.center().x());
    // The box is taken from the row's option and index, so it is where the delegate draws it, and
    // it must lie in the left half as well.
    const QRect box = bubbles.delegate.getMsgCheckboxRect(bubbles.optionFor(index), index);
    QVERIFY(box.center().x() < message.center().x());
    QSignalSpy asks(&bubbles.view, &QMessageTreeView::emitCheckStateChange);
    QTest::mousePress(bubbles.view.viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    QCOMPARE(asks.count(), 1);
    QCOMPARE(asks.at(0).at(0).toModelIndex(), index);
}

void TestMessageBubbles::checkBoxPressesAskForTheOtherState_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("asked");
    // Each press asks for the other state: unchecked (0) asks for checked (2), and checked asks
    // for unchecked, on either side of the chat.
    QTest::newRow("left, unchecked") << "09:07" << 0 << 2;
    QTest::newRow("left, checked") << "09:07" << 2 << 0;
    QTest::newRow("right, unchecked") << "09:08" << 0 << 2;
    QTest::newRow("right, checked") << "09:08" << 2 << 0;
}

void TestMessageBubbles::checkBoxPressesAskForTheOtherState()
{
    QFETCH(QString, time);
    QFETCH(int, state);
    QFETCH(int, asked);
    BubbleView bubbles;
    bubbles.delegate.setShowCheckBox(true);
    bubbles.show(m_backup.chat(ViewerBackup::kAnna), QMessageTreeViewDelegate::OrdinaryChat);
    bubbles.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bubbles.view));
    QWhatsappMessageNode* message = anna(qPrintable(time));
    message->SetCheck(state);
    const QModelIndex index = bubbles.indexOf(message);
    const QRect box = bubbles.delegate.getMsgCheckboxRect(bubbles.optionFor(index), index);
    QVERIFY(!box.isNull());
    QSignalSpy asks(&bubbles.view, &QMessageTreeView::emitCheckStateChange);
    // Beside the box nothing happens, on it the other state is asked for.
    QTest::mousePress(bubbles.view.viewport(), Qt::LeftButton, Qt::NoModifier, box.center() + QPoint(0, 30));
    QCOMPARE(asks.count(), 0);
    QTest::mousePress(bubbles.view.viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    QCOMPARE(asks.count(), 1);
    QCOMPARE(asks.at(0).at(0).toModelIndex(), index);
    QCOMPARE(asks.at(0).at(1).toInt(), asked);
    QCOMPARE(message->GetCheck(), state);
    // The check is cleared so that later tests see an unchecked message.
    message->SetCheck(0);
}

void TestMessageBubbles::hiddenCheckBoxesTakeNoPress()
{
    BubbleView bubbles;
    bubbles.show(m_backup.chat(ViewerBackup::kAnna), QMessageTreeViewDelegate::OrdinaryChat);
    bubbles.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bubbles.view));
    const QModelIndex index = bubbles.indexOf(anna("09:07"));
    // The box is placed from the fixed box rectangle shifted to the row's top-left corner, because
    // the boxes are not shown yet and so the delegate's own placement cannot be used.
    const QRect box = bubbles.delegate.getMsgCheckBoxRect().translated(bubbles.view.visualRect(index).topLeft());
    QSignalSpy asks(&bubbles.view, &QMessageTreeView::emitCheckStateChange);
    // There are three presses on the same point: with hidden boxes nothing is asked, with boxes
    // shown but disabled on the view nothing is asked, and once they are enabled one request
    // follows.
    QTest::mousePress(bubbles.view.viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    QCOMPARE(asks.count(), 0);
    bubbles.delegate.setShowCheckBox(true);
    bubbles.view.setCheckboxEnable(false);
    QTest::mousePress(bubbles.view.viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    QCOMPARE(asks.count(), 0);
    bubbles.view.setCheckboxEnable(true);
    QTest::mousePress(bubbles.view.viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    QCOMPARE(asks.count(), 1);
}

void TestMessageBubbles::zeroFileSizeIsReadFromDiskOnce()
{
    BubbleView bubbles;
    bubbles.show(m_backup.chat(ViewerBackup::kAnna), QMessageTreeViewDelegate::OrdinaryChat);
    QWhatsappMessageNode* document = anna("09:13");
    // The document's source file must exist with a size above zero, so the size that painting
    // reads has something to compare against.
    const QString path = QString::fromStdString(document->getSourceFilePath());
    QVERIFY(QFileInfo(path).size() > 0);
    const long long recorded = document->getFileSize();
    // A recorded size of zero makes painting read the size from the file on disk into the node.
    // The recorded value is restored afterwards.
    document->setFileSize(0);
    QVERIFY(!paintedChat(bubbles).isNull());
    QCOMPARE(document->getFileSize(), QFileInfo(path).size());
    document->setFileSize(recorded);
}

void TestMessageBubbles::containsLink_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("link");
    // Links need one of the https, ftp or file schemes followed by more text. A bare host, a
    // scheme with nothing after it, and mailto are not links.
    QTest::newRow("https") << "go to https://example.org/x now" << true;
    QTest::newRow("ftp") << "ftp://files.example.org/a.zip" << true;
    QTest::newRow("file") << "file:///home/a.txt" << true;
    QTest::newRow("no scheme") << "www.example.org" << false;
    QTest::newRow("scheme only") << "https://" << false;
    QTest::newRow("other scheme") << "mailto://someone" << false;
}

void TestMessageBubbles::containsLink()
{
    QFETCH(QString, text);
    QFETCH(bool, link);
    QCOMPARE(QMessageTreeViewDelegate().containsLink(text), link);
}

void TestMessageBubbles::boxBubblesShowTheirWholeTextsAsToolTip_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<bool>("tip");
    // Locations, contact cards and files draw boxed bubbles that answer a tool tip request; plain
    // text does not accept the event.
    QTest::newRow("location") << "09:16" << true;
    QTest::newRow("contact card") << "09:15" << true;
    QTest::newRow("file") << "09:13" << true;
    QTest::newRow("plain text") << "09:07" << false;
}

void TestMessageBubbles::boxBubblesShowTheirWholeTextsAsToolTip()
{
    QFETCH(QString, time);
    QFETCH(bool, tip);
    BubbleView bubbles;
    bubbles.show(m_backup.chat(ViewerBackup::kAnna), QMessageTreeViewDelegate::OrdinaryChat);
    QVERIFY(!paintedChat(bubbles).isNull());
    QWhatsappMessageNode* message = anna(qPrintable(time));
    const QRect row = bubbles.view.visualRect(bubbles.indexOf(message));
    // Inside the bubble of a message on the left, below its header line.
    const QPoint inside(row.left() + 15 + 10, row.top() + 36 + 5 + 10);
    // The help event carries both the viewport position and the global one, and whether it is
    // accepted tells if a tip was shown.
    QHelpEvent help(QEvent::ToolTip, inside, bubbles.view.viewport()->mapToGlobal(inside));
    QApplication::sendEvent(bubbles.view.viewport(), &help);
    QCOMPARE(help.isAccepted(), tip);
    if (!tip)
        return;
    const QString shown = QToolTip::text();
    const QString name = QString::fromStdString(message->getAttachmentName());
    const QString file = QString::fromStdString(message->getFileName());
    // The tip is compared in HTML-escaped form. The attachment name is expected when it is set,
    // and the file name otherwise.
    QVERIFY2(shown.contains((name.isEmpty() ? file : name).toHtmlEscaped()), qPrintable(shown));
}

// A starred copy's sender line ("Anna -> You") is stored in English and drawn in the language of the page.
void TestMessageBubbles::starredSendersShowInTheInterfaceLanguage()
{
    // The interface language is switched to German for this test.
    QTestInterfaceLanguage language;
    QVERIFY(language.isLoaded());
    language.use(TK_PRO::LANG_GERMAN);
    BubbleView bubbles;
    QWhatsappMessageNode* starred = m_backup.starred();
    QVERIFY(starred);
    bubbles.show(starred, QMessageTreeViewDelegate::StarredEntry);
    bubbles.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bubbles.view));
    TextRecorder recorder(bubbles.view.viewport()->size());
    // Rendering onto the recorder captures every text the delegate draws, without pixels. The
    // English "You" must be replaced by "Du" in the sender line.
    bubbles.view.viewport()->render(&recorder);
    const QStringList drawn = recorder.texts();
    // QStringList::filter matches substrings, so "Anna -> Du " may be followed by more text in the
    // same item. The joined texts are printed when the check fails.
    QVERIFY2(!drawn.filter(QStringLiteral("Anna -> Du ")).isEmpty(), qPrintable(drawn.join('|')));
    QVERIFY2(drawn.filter(QStringLiteral("You")).isEmpty(), qPrintable(drawn.join('|')));
}

QTEST_MAIN(TestMessageBubbles)
#include "tst_messagebubbles.moc"
