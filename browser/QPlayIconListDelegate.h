#pragma once

#include "QBaseIconListDelegate.h"

#include <QImage>
#include <QSize>

// The cell painter of the thumbnail pages: thumbnails with rounded corners
// against the page background, and the item name only when asked for.
class QPlayIconListDelegate : public QBaseIconListDelegate
{
    Q_OBJECT

public:
    explicit QPlayIconListDelegate(QObject* parent = nullptr);

    void setItemSize(const QSize& size);
    QSize itemSize() const { return m_itemSize; }
    void setDrawText(bool draw);
    bool drawText() const { return m_drawText; }
    // The corner mask for the current item size, at twice its pixel size.
    void refreshMaskImage();
    QImage maskImage() const { return m_maskImage; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void drawItemText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QSize m_itemSize{120, 120};
    QImage m_maskImage;
    bool m_drawText = true;
};
