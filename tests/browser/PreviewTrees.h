/*
 * Scans a WhatsApp backup synchronously in the constructor and files each parsed node under a root
 * for its category, creating roots on demand. ok is true only if the scan started and its finish
 * signal came within the deadline. The object owns every root and releases each one when
 * destroyed. chat() looks among the category-1 roots' children for a chat by name.
 */
#pragma once

// The category trees of a backup as the preview page holds them: scanned by the
// real scan manager, owned here.

#include "EventWait.h"
#include "QBackupExportManager.h"
#include "QDataParserObject.h"
#include "QFileUtil.h"
#include "QScanManager.h"
#include "QWhatsappMessageNode.h"

#include <QSignalSpy>
#include <QtTest>

class PreviewTrees
{
public:
    PreviewTrees(const QString& backup, Wat_Ui::RecoveryTypes categories)
    {
        QScanManager scan;
        // Connected before the scan starts, so no parsed node is missed.
        QObject::connect(scan.scanFileObject(), &QDataParserObject::emitParserData,
                         [this](int category, QTreeNode* node) { rootOf(category)->addChildren(node); });
        QSignalSpy finished(&scan, &QScanManager::emitScanFinish);
        ok = scan.startScan(Wat_Ui::WhatsApp, backup, QString(), QString(), categories, true)
            && finished.wait(EventWait::kDeadlineMs);
        EventWait::letStraysShow(50);
    }
    ~PreviewTrees()
    {
        for (QTreeNode* root : qAsConst(trees))
            QFileUtil::releaseAllItem(root);
    }

    QTreeNode* rootOf(int category)
    {
        auto key = static_cast<Wat_Ui::typeClassify>(category);
        // Asking for a category creates its empty root on first use, so the result is never null
        // and an entry is always added.
        if (!trees.contains(key))
            trees.insert(key, new QTreeNode("root"));
        return trees.value(key);
    }
    QWhatsappMessageNode* chat(const std::string& name)
    {
        QTreeNode* root = rootOf(1);
        for (int i = 0; i < root->getChildrenCount(); ++i) {
            // The cast assumes every child of the category-1 root is a message node.
            auto* chat = static_cast<QWhatsappMessageNode*>(root->getChildren(i));
            // The starred entry can carry the same name, so it is passed over.
            if (chat->getMessageName() == name && !chat->getIsStarred())
                return chat;
        }
        return nullptr;
    }

    bool ok = false;
    QBackupExportManager::CategoryTrees trees;
};

