#include "QChatTreeLoad.h"

#include "QBackgroundPriority.h"
#include "QChatRowsToCome.h"
#include "QFileUtil.h"
#include "QHeldChatRows.h"
#include "QWhatsappMessageNode.h"

#include <memory>
#include <utility>
#include <vector>

#include <pthread.h>

namespace {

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
    const QHeldChatRows::Read read =
        QHeldChatRows::read(*m_held, m_chat, m_stopped, [&days](QWhatsappMessageNode* rows) {
            mergeDays(*rows, *days.days);
            QFileUtil::releaseAllItem(rows);
            return true;
        });
    if (m_stopped)
        return;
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
