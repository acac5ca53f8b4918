#pragma once

// The backup preview page as the benchmarks over a large backup drive it: for
// WhatsApp, in export mode, shown, and one scan run as the flow runs it.

#include "QBackupPreviewWgt.h"
#include "QBaseDisplayWgt.h"
#include "QChatRowsToCome.h"
#include "QMessageTreeView.h"
#include "QMsgTableView.h"
#include "QTransferSubject.h"
#include "QWhatsappMessageNode.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QTimer>

namespace PreviewBench {

// The chosen app, as the page switcher tells it.
class WhatsAppChoice : public QTransferSubject
{
public:
    int appType() override { return Wat_Ui::WhatsApp; }
    int projectype() override { return 2; }
};

// One preview as the flow runs it; false when the scan did not start.
inline bool preview(QBackupPreviewWgt& page, const QString& folder, qint64 size)
{
    QEventLoop loop;
    const auto finished = QObject::connect(&page, &QBackupPreviewWgt::emitScanShown, &loop, &QEventLoop::quit);
    page.setBackupFileInfo(folder, size);
    page.StartScanSet(true);
    const bool started = page.startScan(folder, QString(), QString());
    if (started)
        loop.exec();
    QObject::disconnect(finished);
    return started;
}

// The chat of the most messages on the Messages page.
inline QWhatsappMessageNode* largestChat(const QBaseDisplayWgt& messages)
{
    QWhatsappMessageNode* largest = nullptr;
    for (QTreeNode* node : messages.rootNode()->getChildrenList()) {
        auto* chat = dynamic_cast<QWhatsappMessageNode*>(node);
        if (chat && !chat->getIsStarred() && (!largest || chat->getFileCount() > largest->getFileCount()))
            largest = chat;
    }
    return largest;
}

// The chat list's row of a chat; invalid when it is not listed.
inline QModelIndex chatRow(QMsgTableView& list, const QWhatsappMessageNode* chat)
{
    for (int row = 0; row < list.model()->rowCount(); ++row) {
        const QModelIndex index = list.model()->index(row, 0);
        if (index.data(Qt::UserRole + 3).value<void*>() == static_cast<const IBaseChunk*>(chat))
            return index;
    }
    return QModelIndex();
}

// A chat shown as its outline is read off the GUI thread: waits for its messages.
inline void waitForChat(const QWhatsappMessageNode& chat)
{
    while (QChatRowsToCome::of(chat)) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// Then for the message view to hold the chat's rows, at least one a message:
// the view takes them once its walk over the chat ends. At most ten minutes.
inline void waitForChatRows(const QBaseDisplayWgt& messages, const QWhatsappMessageNode& chat)
{
    const auto* view = messages.findChild<QMessageTreeView*>();
    const QAbstractItemModel* rows = view ? view->model() : nullptr;
    QElapsedTimer waited;
    waited.start();
    while (rows && rows->rowCount() < chat.getFileCount() && waited.elapsed() < 600000) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// The page told of WhatsApp, in export mode and shown.
class ShownPage
{
public:
    ShownPage()
    {
        m_choice.attach(&page);
        page.updateToChange();
        page.resize(1200, 760);
        page.showRecoveryModel(true);
        page.show();
    }
    ~ShownPage() { m_choice.detach(&page); }

    QBackupPreviewWgt page;

private:
    WhatsAppChoice m_choice;
};

} // namespace PreviewBench
