#pragma once

#include "QBaseIconListDelegate.h"

#include <QImage>
#include <QModelIndex>
#include <QSize>

#include <memory>

class QDelegateControl;
class QTKStyleButton;

// The cell painter of the thumbnail pages: thumbnails with rounded corners
// against the page background, a play button in the middle of each playable cell, and
// the item name only when asked for.
class QPlayIconListDelegate : public QBaseIconListDelegate
{
    Q_OBJECT

public:
    explicit QPlayIconListDelegate(QObject* parent = nullptr);
    ~QPlayIconListDelegate() override;

    // Once; later calls do nothing.
    void addPlayCtrl();
    // Centres the play button in a cell of the current item size.
    void refreshPlayBtnPos();
    QTKStyleButton* playButton() const { return m_playButton.get(); }

    void setItemSize(const QSize& size);
    QSize itemSize() const { return m_itemSize; }
    void setDrawText(bool draw);
    bool drawText() const { return m_drawText; }
    // The corner mask for the current item size, at twice its pixel size.
    void refreshMaskImage();
    QImage maskImage() const { return m_maskImage; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void drawItemText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The play button only on cells the player can open.
    void drawControl(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorControlEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                            const QModelIndex& index) override;

signals:
    void emitPlayIndex(QModelIndex index);

private:
    // The group only points at the button: it goes first.
    std::unique_ptr<QTKStyleButton> m_playButton;
    std::unique_ptr<QDelegateControl> m_playGroup;
    QSize m_itemSize{120, 120};
    QImage m_maskImage;
    bool m_drawText = true;
};
