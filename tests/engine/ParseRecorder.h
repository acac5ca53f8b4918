/*
 * Collects every signal a QDataParserObject emits, so a test can inspect them after a parse: data
 * nodes with their classify value, progress values, and finish results. Nodes stay in results
 * until clear() or destruction releases them through QFileUtil::releaseAllItem. The lookups
 * chats(), chat() and nodesOf() hand out pointers into that list, and these are invalid once it is
 * cleared.
 */
#pragma once

// Receives what a chat parser hands over, as a page does, on the thread the
// recorder lives on. It owns the nodes it received.

#include "QDataParserObject.h"
#include "QFileUtil.h"
#include "QWhatsappMessageNode.h"

#include <QList>
#include <QObject>
#include <QThread>

class ParseRecorder : public QObject
{
    Q_OBJECT

public:
    // One data signal as received: the classify value and the node, which the recorder releases in
    // clear().
    struct Result
    {
        int classify;
        QTreeNode* node;
    };

    explicit ParseRecorder(QDataParserObject* parser)
    {
        // These use the default connection type, so the thread that runs the slots depends on
        // where the parser emits. receivedElsewhere records when that is not the recorder's own
        // thread.
        connect(parser, &QDataParserObject::emitParserData, this, &ParseRecorder::onParserData);
        connect(parser, &QDataParserObject::emitParserProgress, this, &ParseRecorder::onParserProgress);
        connect(parser, &QDataParserObject::emitParserFinish, this, &ParseRecorder::onParserFinish);
    }

    ~ParseRecorder() override { clear(); }

    void clear()
    {
        // Releases the received nodes, then resets the lists and finish state, so the recorder can
        // serve another parse.
        for (const Result& result : results)
            QFileUtil::releaseAllItem(result.node);
        results.clear();
        progress.clear();
        finishes = 0;
        lastFinishOk = false;
    }

    // The chats of one parse result, in the order they came.
    QList<QWhatsappMessageNode*> chats(unsigned long long filterBit) const
    {
        QList<QWhatsappMessageNode*> found;
        for (const Result& result : results) {
            auto* chat = dynamic_cast<QWhatsappMessageNode*>(result.node);
            // Only classify 1 nodes count, and only those that are QWhatsappMessageNode and not
            // starred; the filter category must equal filterBit exactly, not merely share a bit
            // with it.
            if (result.classify == 1 && chat && !chat->getIsStarred() && chat->getFilterCategory() == filterBit)
                found << chat;
        }
        return found;
    }

    QWhatsappMessageNode* chat(const std::string& name) const
    {
        for (const Result& result : results) {
            auto* chat = dynamic_cast<QWhatsappMessageNode*>(result.node);
            // Returns the first matching chat in arrival order, or nullptr when none has that
            // name.
            if (result.classify == 1 && chat && !chat->getIsStarred() && chat->getMessageName() == name)
                return chat;
        }
        return nullptr;
    }

    QList<QTreeNode*> nodesOf(int classify) const
    {
        QList<QTreeNode*> found;
        for (const Result& result : results) {
            if (result.classify == classify)
                found << result.node;
        }
        return found;
    }

    QList<Result> results;
    QList<int> progress;
    int finishes = 0;
    bool lastFinishOk = false;  // what the last finish said
    // Becomes true once any data slot runs on a thread other than the recorder's, and clear() does
    // not reset it.
    bool receivedElsewhere = false;

private slots:
    void onParserData(int classify, QTreeNode* node)
    {
        receivedElsewhere |= QThread::currentThread() != thread();
        results << Result{classify, node};
    }

    void onParserProgress(int value) { progress << value; }
    void onParserFinish(bool ok)
    {
        ++finishes;
        lastFinishOk = ok;
    }
};
