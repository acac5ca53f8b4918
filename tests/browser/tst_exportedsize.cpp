#include "QBaseIOSFileNode.h"
#include "QExportedSize.h"
#include "QFileUtil.h"

#include <QElapsedTimer>
#include <QtTest>

#include <memory>

namespace {

constexpr int kDays = 3;
constexpr int kMessagesADay = 300;

QBaseIOSFileNode* file(const std::string& source, long long size)
{
    auto* node = new QBaseIOSFileNode("file", 0);
    node->setSourceFilePath(source);
    node->setFileSize(size);
    return node;
}

// A chat of three days of 300 messages, message i with its own file of i
// bytes but every tenth sharing one file of 1,000 bytes and every
// hundredth without a file. The shared file, and each of the others, counts once.
std::shared_ptr<QTreeNode> makeChat(bool& freed, long long& bytes)
{
    auto* chat = new QTreeNode("chat");
    bytes = 1000;
    for (int day = 0; day < kDays; ++day) {
        auto* dayNode = new QTreeNode("day");
        chat->addChildren(dayNode);
        for (int i = 0; i < kMessagesADay; ++i) {
            const int number = day * kMessagesADay + i;
            if (number % 100 == 0) {
                dayNode->addChildren(new QTreeNode("text"));
            } else if (number % 10 == 0) {
                dayNode->addChildren(file("shared", 1000));
            } else {
                dayNode->addChildren(file("own " + std::to_string(number), number));
                bytes += number;
            }
        }
    }
    return std::shared_ptr<QTreeNode>(chat, [&freed](QTreeNode* node) {
        freed = true;
        QFileUtil::releaseAllItem(node);
    });
}

// The chat above, arrived at a size, and a running timer for its slices.
struct ArrivedChat
{
    ArrivedChat()
        : chat(makeChat(freed, bytes))
    {
        size.addArrived(*chat, chat);
        timer.start();
    }

    bool freed = false;
    long long bytes = 0;
    std::shared_ptr<QTreeNode> chat;
    QExportedSize size;
    QElapsedTimer timer;
};

} // namespace

class TestExportedSize : public QObject
{
    Q_OBJECT

private slots:
    // A chat's files are counted a slice at a time, resuming where the last
    // slice stopped, and its tree is held until the last of them.
    void chatCountedInSlicesHoldsItsTree()
    {
        ArrivedChat arrived;
        const std::unique_ptr<QBaseIOSFileNode> photo(file("shared", 1000));
        arrived.size.addArrived(*photo);
        arrived.chat.reset();
        QVERIFY(!arrived.size.arrivedCounted());
        QCOMPARE(arrived.size.bytes(), 1000LL);

        int slices = 1;
        while (!arrived.size.countArrived(arrived.timer, 0)) {
            QVERIFY(!arrived.freed);
            ++slices;
        }
        QVERIFY(slices >= kDays * kMessagesADay / 256);
        QVERIFY(arrived.size.arrivedCounted());
        QVERIFY(arrived.freed);
        QCOMPARE(arrived.size.bytes(), arrived.bytes);
        QVERIFY(arrived.size.countArrived(arrived.timer, 0));
    }

    // With time to spare a chat is counted in one call.
    void chatCountedAtOnce()
    {
        ArrivedChat arrived;
        QVERIFY(arrived.size.countArrived(arrived.timer, 60 * 60 * 1000));
        QCOMPARE(arrived.size.bytes(), arrived.bytes);
        arrived.chat.reset();
        QVERIFY(arrived.freed);
    }
};

QTEST_APPLESS_MAIN(TestExportedSize)
#include "tst_exportedsize.moc"
