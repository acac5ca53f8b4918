#include "QChatTreeLoad.h"

#include "QBackgroundPriority.h"
#include "QChatReadAhead.h"
#include "QChatRowsToCome.h"
#include "QFileUtil.h"
#include "QHeldChatRows.h"
#include "QWhatsappMessageNode.h"

#include <memory>
#include <utility>
#include <vector>

#include <pthread.h>

namespace {

// The messages read at a time: a few stretches are held at once.
constexpr uint32_t kStretch = 10000;

// Days on their way to the receiver; freed with the call when it is dropped.
struct LoadedDays
{
    explicit LoadedDays(QWhatsappMessageNode* made)
        : days(made)
    {
    }
    ~LoadedDays() { QFileUtil::releaseAllItem(days); }
    LoadedDays(const LoadedDays&) = delete;
    LoadedDays& operator=(const LoadedDays&) = delete;

    QWhatsappMessageNode* days;
};

// Moves the day nodes of from to to, after those of to: a day to holds
// already takes from's rows after its own, as the whole build adds them.
void mergeDays(QWhatsappMessageNode& from, QWhatsappMessageNode& to)
{
    const std::vector<QTreeNode*> days = from.getChildrenList();
    from.removeAllchildren();
    for (QTreeNode* day : days) {
        const std::string name = static_cast<QMessageNode*>(day)->getMSGDate();
        QTreeNode* held = to.getDataNode(name);
        if (!held) {
            to.addChildrenSort(day, true);
            to.setDataNode(name, day);
            continue;
        }
        const std::vector<QTreeNode*> rows = day->getChildrenList();
        day->removeAllchildren();
        for (QTreeNode* row : rows)
            held->addChildrenSort(row, true);
        QFileUtil::releaseAllItem(day);
    }
}

} // namespace

QChatTreeLoad::QChatTreeLoad(const QChatRowsToCome& come, bool checked, QObject* parent)
    : QObject(parent)
    , m_held(come.held())
    , m_chat(come.chat())
{
    qRegisterMetaType<QWhatsappMessageNode*>("QWhatsappMessageNode*");
    m_thread = std::thread([this, checked] { run(checked); });
}

QChatTreeLoad::~QChatTreeLoad()
{
    m_stopped = true;
    m_thread.join();
}

void QChatTreeLoad::moveDays(QWhatsappMessageNode* days, QWhatsappMessageNode& chat)
{
    QChatRowsToCome* come = QChatRowsToCome::of(chat);
    if (!days || !come) {
        QFileUtil::releaseAllItem(days);
        return;
    }
    const bool checked = come->getCheckCount() > 0;
    // A tick of the whole list under way sets the chat first and leaves it.
    chat.letWalksSetFirst();
    chat.removeChildNote(come);
    QFileUtil::releaseAllItem(come);
    const std::vector<QTreeNode*> moved = days->getChildrenList();
    days->removeAllchildren();
    QFileUtil::releaseAllItem(days);
    for (QTreeNode* day : moved) {
        chat.addChildren(day);
        chat.setDataNode(static_cast<QMessageNode*>(day)->getMSGDate(), day);
    }
    chat.fitChildLists();
    // Ticked or unticked while the chat was read: its rows follow.
    if (chat.getCheckCount() != (checked ? chat.getFileCount() : 0))
        chat.setCheckAllItem(checked);
}

void QChatTreeLoad::run(bool checked)
{
    QBackgroundPriority::lowerThisThread();
    // Named for a profile of the preview.
    pthread_setname_np(pthread_self(), "chat-load");
    LoadedDays days(new QWhatsappMessageNode(std::string()));
    int made = 0;
    QChatReadAhead::Failure failure = QChatReadAhead::Failure::None;
    {
        // The library reads the chat on a thread of its own while others
        // build the stretches it read: its rows' nodes took the one thread
        // that read it longer than the read itself.
        QChatReadAhead ahead(*m_held, {&m_chat}, kStretch, [this] { return m_stopped.load(); },
                             QChatReadAhead::Bounds{}, 1);
        while (QWhatsappMessageNode* rows = ahead.next(0)) {
            made += rows->getFileCount();
            // Rows the scan did not count are no rows of the chat it counted.
            if (made > m_chat.rows) {
                QFileUtil::releaseAllItem(rows);
                break;
            }
            mergeDays(*rows, *days.days);
            QFileUtil::releaseAllItem(rows);
        }
        if (made <= m_chat.rows)
            failure = ahead.failure(0);
    }
    if (m_stopped)
        return;
    const bool whole = made <= m_chat.rows && failure == QChatReadAhead::Failure::None;
    const QHeldChatRows::Read read =
        QHeldChatRows::verdict(m_chat, made, whole, failure == QChatReadAhead::Failure::NoRoom);
    if (read != QHeldChatRows::Read::Whole) {
        fail(read == QHeldChatRows::Read::NoRoom ? NoRoom : Unreadable);
        return;
    }
    days.days->setCheckAllItem(checked);
    deliver(std::exchange(days.days, nullptr));
}

void QChatTreeLoad::deliver(QWhatsappMessageNode* days)
{
    auto loaded = std::make_shared<LoadedDays>(days);
    QMetaObject::invokeMethod(
        this, [this, loaded] { emit emitLoaded(std::exchange(loaded->days, nullptr)); }, Qt::QueuedConnection);
}

void QChatTreeLoad::fail(Failure failure)
{
    QMetaObject::invokeMethod(this, [this, failure] { emit emitFailed(failure); }, Qt::QueuedConnection);
}
