#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>

class QPainter;

// The check box a delegate paints in a cell: three state pictures (stored at
// twice their size), where the box sits in its cell, and how far the
// clickable area reaches beyond it.
class QTKDelegateCheckbox
{
public:
    explicit QTKDelegateCheckbox(QPoint defaultPos);
    ~QTKDelegateCheckbox();
    QTKDelegateCheckbox(const QTKDelegateCheckbox&) = delete;
    QTKDelegateCheckbox& operator=(const QTKDelegateCheckbox&) = delete;

    // Empty paths leave that state without a picture; the box takes half the
    // checked picture's pixel size (0 without one).
    void setImages(const QString& unchecked, const QString& partially, const QString& checked);
    QImage* unCheckedImage() const;
    QImage* partiallyImage() const;
    QImage* checkedImage() const;
    int width() const;
    int height() const;

    // x = -1 means 5, y = -1 means centred in the cell.
    void setPos(QPoint pos);
    QPoint pos() const;
    void setOffsets(int left, int top, int right, int bottom);
    void offsets(int& left, int& top, int& right, int& bottom) const;

    QRect boxRect(const QRect& cell) const;
    QRect clickRect(const QRect& cell) const;
    // The picture of a check state (0, 1, anything else checked) at its own size.
    void draw(QPainter* painter, const QRect& box, int checkState) const;

    // A picture stored at twice its size; null for an empty path or a file that does not load.
    static std::unique_ptr<QImage> loadPicture(const QString& path);

private:
    std::unique_ptr<QImage> m_unchecked;
    std::unique_ptr<QImage> m_partially;
    std::unique_ptr<QImage> m_checked;
    int m_width = 0;
    int m_height = 0;
    QPoint m_pos;
    int m_left = 0;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;
};
