// The chat list over a scanned backup: the category mask, the order with the
// starred entry first, the search by name, date and message text, the row
// painting and the tool tip of each part of a row.

#include "EventWait.h"
#include "HostileMedia.h"
#include "QBoundedImageReader.h"
#include "QMessageSortModel.h"
#include "QMessageTableModel.h"
#include "QMessageTableViewDelegate.h"
#include "QMsgTableView.h"
#include "QTKProjectPath.h"
#include "QWhatsappMessageNode.h"
#include "ViewerBackup.h"

#include <QHeaderView>
#include <QTemporaryDir>
#include <QtTest>

// Fixture with one loaded backup, a source model over its rows and the sort/filter proxy that
// every test reads through. init puts the proxy's category mask and search back, so each test
// starts from the full list whatever the test before it set.
class TestChatList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void categoryMaskZeroShowsNoChat();
    void starredEntryFirstThenFallingSortValue();
    void search_data();
    void search();
    void modelAnswers();
    void headImages();
    void rowsArePainted();
    void toolTipAreas_data();
    void toolTipAreas();
    void toolTipFollowsTheAreaUnderTheMouse();

private:
    QStringList shownChats() const;
    QString nameOf(int proxyRow) const;

    // Temporary folder the backup is written into. It lives only as long as the test object.
    QTemporaryDir m_work;
    ViewerBackup m_backup;
    // Holds a pointer to m_backup's rows. m_backup is declared before it, so it is built first and
    // destroyed last, and the rows outlive the model.
    QMessageTableModel m_model;
    // Declared after m_model, so it is destroyed before the source model it reads.
    QMessageSortModel m_proxy;
};

void TestChatList::initTestCase()
{
    QVERIFY(m_work.isValid());
    QString error;
    QVERIFY2(m_backup.load(m_work.filePath("backup"), error), qPrintable(error));
    // The tests below address columns 0, 1 and 2 of this model.
    m_model.setHeaderList({"1", "2", "3"});
    m_model.setDatas(&m_backup.rows());
    m_proxy.setSourceModel(&m_model);
    // Keeps the proxy filtered and sorted as the source changes, with no second sort call.
    m_proxy.setDynamicSortFilter(true);
    // The search rows are matched through column 2, the column the view draws names and text in.
    m_proxy.setFilterKeyColumn(2);
    // Descending on column 0 puts the chat with the latest last message first, after the starred
    // entry.
    m_proxy.sort(0, Qt::DescendingOrder);
}

void TestChatList::init()
{
    // Mask 1 is the one that shows these chats. categoryMaskZeroShowsNoChat leaves the mask at 2,
    // so it is set back here.
    m_proxy.setFilterCatagory(1);
    // An empty expression clears the search left by the previous data row.
    m_proxy.setFilterRegExp(QRegExp());
}

QString TestChatList::nameOf(int proxyRow) const
{
    // The model hands out the node as an IBaseChunk pointer in a void*, as modelAnswers checks. It
    // is cast back through IBaseChunk before downcasting.
    const auto* chat = static_cast<QWhatsappMessageNode*>(
        static_cast<IBaseChunk*>(m_proxy.index(proxyRow, 0).data(Qt::UserRole + 3).value<void*>()));
    // The starred entry is returned as "*", so the expected lists need not know its title.
    return QString::fromStdString(chat->getIsStarred() ? "*" : chat->getMessageName());
}

QStringList TestChatList::shownChats() const
{
    QStringList names;
    for (int row = 0; row < m_proxy.rowCount(); ++row)
        names << nameOf(row);
    return names;
}

// A new proxy starts with mask 0 and shows nothing. Mask 2 also shows none of these chats.
void TestChatList::categoryMaskZeroShowsNoChat()
{
    QMessageSortModel fresh;
    fresh.setSourceModel(&m_model);
    QCOMPARE(fresh.filterCatagory(), quint64(0));
    QCOMPARE(fresh.rowCount(), 0);
    m_proxy.setFilterCatagory(0);
    QCOMPARE(m_proxy.rowCount(), 0);
    m_proxy.setFilterCatagory(2);
    QCOMPARE(m_proxy.rowCount(), 0);
}

void TestChatList::starredEntryFirstThenFallingSortValue()
{
    // Family's last message is the latest, Trip's the earliest.
    QCOMPARE(shownChats(), QStringList({"*", ViewerBackup::kFamily, ViewerBackup::kAnna,
                                      QString::fromUtf8(ViewerBackup::kZoe), ViewerBackup::kTrip}));
}

void TestChatList::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("chats");
    const QString zoe = QString::fromUtf8(ViewerBackup::kZoe);
    QTest::newRow("chat name, any case") << QString("ANNA") << QStringList{ViewerBackup::kAnna};
    QTest::newRow("non-ASCII name") << QString::fromUtf8("\xC3\xBC") << QStringList{zoe};
    QTest::newRow("message text") << QString("sorry") << QStringList{ViewerBackup::kFamily};
    QTest::newRow("date and time text") << QString("2024/03/07 08:00") << QStringList{ViewerBackup::kFamily};
    // The text is matched as one fixed string, so two words that each occur elsewhere match
    // nothing together.
    QTest::newRow("one string, not words") << QString("sorry dinner") << QStringList();
    QTest::newRow("starred messages are searched in their entry") << QString("dinner")
                                                                  << QStringList{"*", ViewerBackup::kFamily};
    QTest::newRow("an unknown date counts as empty") << QString("unknown") << QStringList();
    QTest::newRow("right-to-left text") << QString::fromUtf8(ViewerBackup::kRightToLeft) << QStringList{ViewerBackup::kAnna};
    // Whitespace only leaves all five entries, in sorted order.
    QTest::newRow("spaces only are no search") << QString("   ")
                                               << QStringList{"*", ViewerBackup::kFamily, ViewerBackup::kAnna, zoe, ViewerBackup::kTrip};
    QTest::newRow("padding is trimmed") << QString("  anna ") << QStringList{ViewerBackup::kAnna};
}

void TestChatList::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, chats);
    // FixedString takes "/" and ":" in the date row literally. CaseInsensitive lets "ANNA" match.
    m_proxy.setFilterRegExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString));
    QCOMPARE(shownChats(), chats);
}

void TestChatList::modelAnswers()
{
    // Anna's model row is found by its position in chats(), so the model's rows are expected in
    // that order.
    const QModelIndex anna = m_model.index(m_backup.chats().indexOf(m_backup.chat(ViewerBackup::kAnna)), 2);
    QVERIFY(anna.isValid());
    QCOMPARE(anna.data(Qt::DisplayRole).toString(),
             QString::fromStdString(m_backup.chat(ViewerBackup::kAnna)->getItemName()));
    // The chat list reports no check state of its own in the model.
    QVERIFY(!anna.data(Qt::CheckStateRole).isValid());
    QCOMPARE(anna.data(Qt::UserRole + 3).value<void*>(), static_cast<void*>(static_cast<IBaseChunk*>(m_backup.chat(ViewerBackup::kAnna))));
}

void TestChatList::headImages()
{
    REQUIRE_HOSTILE_MEDIA();
    const QString stock = QTKProjectPath::getResourcePath() + "/image/MainWgt/Recovery/";
    // Stock pictures are read as any other.
    const QImage person = QBoundedImageReader::read(stock + "head1.png");
    const QImage group = QBoundedImageReader::read(stock + "head2.png");
    QVERIFY(!person.isNull());
    QVERIFY(!group.isNull());
    QWhatsappMessageNode* anna = m_backup.chat(ViewerBackup::kAnna);
    QWhatsappMessageNode* family = m_backup.chat(ViewerBackup::kFamily);
    QVERIFY(family->getIsBroadcast());
    QVERIFY(!anna->getIsBroadcast());
    const std::string annaHead = anna->getHeadImageThumbnail();
    const std::string familyHead = family->getHeadImageThumbnail();
    // A path that does not exist and, below, an empty one force the stock pictures. The original
    // paths are kept to put back at the end for the other tests.
    anna->setHeadImageThumbnail(m_work.filePath("no such picture.png").toStdString());
    family->setHeadImageThumbnail(std::string());
    // Pictures are read away from the paint: null until they are in.
    WAIT_FOR_COMPARE(QMessageTableViewDelegate::headImage(*anna, nullptr), person);
    WAIT_FOR_COMPARE(QMessageTableViewDelegate::headImage(*family, nullptr), group);
    // An avatar declaring a huge picture is refused, not decoded whole.
    anna->setHeadImageThumbnail(hostileMedia("picture-huge.png").toStdString());
    WAIT_FOR_COMPARE(QMessageTableViewDelegate::headImage(*anna, nullptr), person);
    anna->setHeadImageThumbnail(annaHead);
    family->setHeadImageThumbnail(familyHead);
}

void TestChatList::rowsArePainted()
{
    QMsgTableView view;
    QMessageTableViewDelegate delegate(&view);
    view.setModel(&m_proxy);
    view.setItemDelegate(&delegate);
    view.horizontalHeader()->hide();
    view.horizontalHeader()->setStretchLastSection(true);
    view.verticalHeader()->setDefaultSectionSize(60);
    // With column 0 ten pixels wide and column 1 forty, the head column runs from x 10 to 50 of
    // the viewport.
    view.setColumnWidth(0, 10);
    view.setColumnWidth(1, 40);
    view.resize(346, 300);
    // The second row is the group: its head picture is drawn centred in the
    // head column, once it is read away from the paint.
    const QRect head = view.visualRect(m_proxy.index(1, 1));
    // A row is 60 pixels high, so top + 30 is its vertical middle.
    const QPoint centre(head.left() + 15, head.top() + 30);
    // The point is mapped from viewport to view coordinates, because grab() images the whole view,
    // frame included.
    const QPoint headPoint = view.viewport()->mapTo(&view, centre + QPoint(-12, 0));
    // Waits until that pixel's green channel passes 150, showing the group picture has been drawn.
    WAIT_FOR(view.grab().toImage().pixelColor(headPoint).green() > 150);
    const QImage picture = view.grab().toImage();
    // Name text is drawn in the text column's top half; the starred row draws its title only.
    const QRect text = view.visualRect(m_proxy.index(1, 2)).translated(view.viewport()->pos());
    bool inked = false;
    // Scans the first 60 pixels across and y 6 to 26, the top half of the 60-pixel row. Any pixel
    // with lightness under 140 counts as text.
    for (int x = text.left(); x < text.left() + 60 && !inked; ++x) {
        for (int y = text.top() + 6; y < text.top() + 27 && !inked; ++y)
            inked = picture.pixelColor(x, y).lightness() < 140;
    }
    QVERIFY(inked);
}

void TestChatList::toolTipAreas_data()
{
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<int>("area");
    // A cell of 300 x 60 at (0, 0): right 299, half 30.
    QTest::newRow("date, top right") << QPoint(220, 5) << int(QMsgTableView::DateArea);
    QTest::newRow("date's left edge") << QPoint(220, 29) << int(QMsgTableView::DateArea);
    QTest::newRow("name, top left") << QPoint(0, 0) << int(QMsgTableView::NameArea);
    QTest::newRow("name's right edge") << QPoint(214, 10) << int(QMsgTableView::NameArea);
    QTest::newRow("between name and date") << QPoint(217, 10) << int(QMsgTableView::NoArea);
    QTest::newRow("message, bottom half") << QPoint(250, 30) << int(QMsgTableView::MessageArea);
    QTest::newRow("outside") << QPoint(10, 60) << int(QMsgTableView::NoArea);
}

void TestChatList::toolTipAreas()
{
    QFETCH(QPoint, position);
    QFETCH(int, area);
    // areaAt is static, so the split is checked on a bare rect with no view.
    QCOMPARE(int(QMsgTableView::areaAt(QRect(0, 0, 300, 60), position)), area);
}

void TestChatList::toolTipFollowsTheAreaUnderTheMouse()
{
    QMsgTableView view;
    view.setModel(&m_proxy);
    view.verticalHeader()->setDefaultSectionSize(60);
    view.horizontalHeader()->hide();
    view.setColumnWidth(0, 10);
    view.setColumnWidth(1, 40);
    view.setColumnWidth(2, 300);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QModelIndex family = m_proxy.index(1, 2);
    const QRect cell = view.visualRect(family);
    // Sends a button-less move straight to the viewport, so no real pointer or window system is
    // needed.
    auto moveTo = [&](QPoint position) {
        QMouseEvent move(QEvent::MouseMove, position, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
    };
    moveTo(cell.topLeft() + QPoint(5, 10));
    QCOMPARE(view.showToolTipText(family), QString(ViewerBackup::kFamily));
    // Still inside the name area, so the tool tip need not be shown again.
    moveTo(cell.topLeft() + QPoint(6, 12));
    QVERIFY(!view.isReShowToolTipText(family.row(), 2));
    // x is 280 in a 300-wide cell, past 220, so the mouse enters the date area and the tool tip
    // must change.
    moveTo(cell.topLeft() + QPoint(cell.width() - 20, 10));
    QVERIFY(view.isReShowToolTipText(family.row(), 2));
    QCOMPARE(view.showToolTipText(family), QString("2024/03/07"));
    // y 40 lies in the bottom half, the message area, which shows the chat's last message.
    moveTo(cell.topLeft() + QPoint(5, 40));
    QCOMPARE(view.showToolTipText(family), QString("Too late, sorry"));
}

QTEST_MAIN(TestChatList)
#include "tst_chatlist.moc"
