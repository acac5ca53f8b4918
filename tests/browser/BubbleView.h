/*
 * Builds the message tree stack the message viewer uses over one chat: a model under a filter
 * proxy under a view, drawn by a delegate set up with the viewer's fonts, margins, colours and
 * checkbox images. After construction, show() loads a chat in a given display mode. indexOf()
 * finds the proxy row of a message and optionFor() builds the style option that measurements or
 * painting of that row would use.
 */
#pragma once

// The message tree as the message viewer sets it up, over one chat.

#include "QBaseTreeViewModel.h"
#include "QMessageTreeFilterModel.h"
#include "QMessageTreeView.h"
#include "QMessageTreeViewDelegate.h"
#include "QTKProjectPath.h"
#include "QWhatsappMessageNode.h"

struct BubbleView
{
    QMessageTreeView view;
    QBaseTreeViewModel model;
    QMessageTreeFilterModel proxy;
    QMessageTreeViewDelegate delegate;

    BubbleView()
    {
        // A single header column, so every message sits in column 0, which indexOf relies on.
        model.setHeaderList({"1"});
        proxy.setSourceModel(&model);
        view.setModel(&proxy);
        view.setItemDelegate(&delegate);
        delegate.setTreeView(&view);
        delegate.setExpandWidth(0);
        QFont font(QStringLiteral("helvetica neue"));
        font.setPixelSize(13);
        delegate.setItemFont(font);
        delegate.setRootFont(font);
        delegate.setImageMargins(0, 5, 0, 5);
        delegate.setItemFrameMargins(0, 0, 0, 0);
        delegate.setViewBgColor(QColor(239, 239, 239));
        delegate.setImageDrawType(QTKViewDrawDelegate::DrawCrop);
        QFont name(QStringLiteral("helvetica neue"));
        name.setPixelSize(11);
        delegate.setNameFont(name);
        delegate.setDrawNameColor(QColor(153, 153, 153));
        const QString common = QTKProjectPath::getResourcePath() + "/image/common/";
        delegate.setCheckboxImage(common + "btn_uncheck.png", common + "btn_partially.png", common + "btn_check.png");
        view.setMsgCheckedArea(delegate.getMsgCheckBoxRect());
        // A fixed size keeps the rows' visual rects the same from run to run.
        view.resize(640, 900);
    }

    void show(QWhatsappMessageNode* chat, int showType)
    {
        delegate.setMessageShowType(showType);
        model.setDatas(chat);
    }

    // The visible row of a message.
    QModelIndex indexOf(const QWhatsappMessageNode* message) const
    {
        // Walks only the proxy's top-level rows in column 0, so a message the filter hides, or a
        // child row, gives an invalid index.
        for (int row = 0; row < proxy.rowCount(); ++row) {
            const QModelIndex index = proxy.index(row, 0);
            if (QBaseTreeViewModel::dataForIndex(index) == message)
                return index;
        }
        return QModelIndex();
    }

    QStyleOptionViewItem optionFor(const QModelIndex& index) const
    {
        // Mirrors what the view passes to its delegate: state taken from the view, the row's
        // visual rect and the view's font.
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.rect = view.visualRect(index);
        option.font = view.font();
        return option;
    }
};
