#pragma once

#include "QHeldChats.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <thread>

class QChatRowsToCome;
class QWhatsappMessageNode;

// Builds the days and messages of one held chat again, off the GUI thread: it
// reads the chat again in stretches and makes its day nodes with their rows as
// QChatTreeBuilder::parserSessionData makes them under a chat node (a starred
// row without its star, its copy being the outline's). They arrive on this
// object's thread; a read that fails is reported instead, never given as a
// shorter chat. Destroying the load stops it: nothing arrives after.
class QChatTreeLoad : public QObject
{
    Q_OBJECT

public:
    enum Failure { Unreadable, NoRoom };

    // Loads the chat whose rows come stands for; they take checked as their state.
    QChatTreeLoad(const QChatRowsToCome& come, bool checked, QObject* parent = nullptr);
    ~QChatTreeLoad() override;
    QChatTreeLoad(const QChatTreeLoad&) = delete;
    QChatTreeLoad& operator=(const QChatTreeLoad&) = delete;

    // Puts the days delivered (emitLoaded) under the chat in place of its
    // rows to come, which it frees with days: the chat's counts stay, and
    // its rows take the state the rows to come have by then.
    static void moveDays(QWhatsappMessageNode* days, QWhatsappMessageNode& chat);

signals:
    // days: the chat's day nodes with their rows, in the chat's order, under
    // a node the receiver owns (moveDays puts them under the chat).
    void emitLoaded(QWhatsappMessageNode* days);
    // failure: a Failure.
    void emitFailed(int failure);

private:
    void run(bool checked);
    void deliver(QWhatsappMessageNode* days);
    void fail(Failure failure);

    const std::shared_ptr<const QHeldChats> m_held;
    const QHeldChats::Chat m_chat;
    std::atomic<bool> m_stopped{false};
    std::thread m_thread;
};
