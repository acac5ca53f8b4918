#include "QBaseIOSFileNode.h"
#include "QExportedSize.h"
#include "QFileUtil.h"

#include <QElapsedTimer>
#include <QtTest>

#include <memory>

namespace {

constexpr int kDays = 3;
constexpr int kMessagesADay = 300;
constexpr long long kShared = 1000;

QBaseIOSFileNode* file(const std::string& source, long long size)
{
    auto* node = new QBaseIOSFileNode("file", 0);
    node->setSourceFilePath(source);
    node->setFileSize(size);
    return node;
}

std::shared_ptr<QTreeNode> tree(QTreeNode* root, bool& freed)
{
    return std::shared_ptr<QTreeNode>(root, [&freed](QTreeNode* node) {
        freed = true;
        QFileUtil::releaseAllItem(node);
    });
}

// A chat of three days of 300 messages, message i with its own file of i
// bytes but every tenth sharing one file of 1,000 bytes, every hundredth
// without a file and the last with a file of no source path; and a photo
// category holding the shared file too. The shared file counts once.
struct ArrivedChat
{
    ArrivedChat()
        : chat(tree(new QTreeNode("chat"), chatFreed))
        , photos(tree(new QTreeNode("photos"), photosFreed))
    {
        for (int day = 0; day < kDays; ++day) {
            auto* dayNode = new QTreeNode("day");
            chat->addChildren(dayNode);
            for (int i = 0; i < kMessagesADay; ++i) {
                const int number = day * kMessagesADay + i;
                if (number == kDays * kMessagesADay - 1) {
                    dayNode->addChildren(file(std::string(), number));
                    ownBytes += number;
                } else if (number % 100 == 0) {
                    dayNode->addChildren(new QTreeNode("text"));
                } else if (number % 10 == 0) {
                    dayNode->addChildren(file("shared", kShared));
                } else {
                    dayNode->addChildren(file("own " + std::to_string(number), number));
                    ownBytes += number;
                }
            }
        }
        photo = file("shared", kShared);
        photos->addChildren(photo);
        size.addArrivedChat(*chat, chat);
        size.addArrived(*photo, photos);
        timer.start();
    }

    void tickMessages(int state)
    {
        for (QTreeNode* day : chat->getChildrenList()) {
            for (QTreeNode* message : day->getChildrenList())
                message->SetCheck(state);
        }
    }

    bool chatFreed = false;
    bool photosFreed = false;
    long long ownBytes = 0;
    std::shared_ptr<QTreeNode> chat;
    std::shared_ptr<QTreeNode> photos;
    QTreeNode* photo = nullptr;
    QExportedSize size;
    QElapsedTimer timer;
};

} // namespace

class TestExportedSize : public QObject
{
    Q_OBJECT

private slots:
    // A chat's files are learnt a slice at a time, resuming where the last
    // slice stopped; the trees are held as long as the size.
    void chatLearntInSlicesHoldsItsTree()
    {
        auto arrived = std::make_unique<ArrivedChat>();
        arrived->chat.reset();
        arrived->photos.reset();
        QVERIFY(!arrived->size.arrivedCounted());
        QCOMPARE(arrived->size.bytes(), kShared);
        int slices = 1;
        while (!arrived->size.countArrived(arrived->timer, 0))
            ++slices;
        QVERIFY(slices >= kDays * kMessagesADay / 256);
        QVERIFY(arrived->size.arrivedCounted());
        QCOMPARE(arrived->size.bytes(), kShared + arrived->ownBytes);
        QVERIFY(arrived->size.countArrived(arrived->timer, 0));
        QVERIFY(!arrived->chatFreed && !arrived->photosFreed);
        arrived->size = QExportedSize();
        QVERIFY(arrived->chatFreed && arrived->photosFreed);
    }

    void checkedBytes_data()
    {
        QTest::addColumn<int>("chat");
        QTest::addColumn<int>("messages");
        QTest::addColumn<int>("photo");
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("shared");
        QTest::newRow("nothing") << 0 << 0 << 0 << false << false;
        QTest::newRow("everything") << 2 << 2 << 2 << true << true;
        QTest::newRow("the chat's messages") << 2 << 2 << 0 << true << true;
        QTest::newRow("a partly ticked chat's messages") << 1 << 2 << 0 << true << true;
        QTest::newRow("messages of an unticked chat") << 0 << 2 << 0 << false << false;
        QTest::newRow("the photo alone") << 2 << 0 << 2 << false << true;
        QTest::newRow("the photo and an unticked chat's messages") << 0 << 2 << 2 << false << true;
    }

    // What is checked is summed over the learnt files, each source once.
    void checkedBytes()
    {
        QFETCH(int, chat);
        QFETCH(int, messages);
        QFETCH(int, photo);
        QFETCH(bool, own);
        QFETCH(bool, shared);
        ArrivedChat arrived;
        QVERIFY(arrived.size.countArrived(arrived.timer, 60 * 60 * 1000));
        arrived.chat->SetCheck(chat);
        arrived.tickMessages(messages);
        arrived.photo->SetCheck(photo);
        QCOMPARE(arrived.size.checkedBytes(), (own ? arrived.ownBytes : 0) + (shared ? kShared : 0));
    }
};

QTEST_APPLESS_MAIN(TestExportedSize)
#include "tst_exportedsize.moc"
