/*
 * Draws a check box for the button it was given: a state picture, an optional icon, then the text.
 * Pictures are strips of one or two cells (enabled, then disabled) stored at twice their shown
 * size, so every size here is the stored pixels halved. setCheckImage fixes the check area and the
 * text's left edge. Zero widths or heights of the text and icon areas are filled in at paint time.
 */
#include "QTKBaseBoxDraw.h"

#include "QBaseImageDraw.h"
#include "QTKPictureFile.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTextOption>

namespace {

// Pictures hold two pixels per shown pixel, so they draw at half their stored size.
constexpr qreal pictureRatio = 2.0;
constexpr int textGap = 5;

} // namespace

// The three picture pointers are deleted only while ownsImages is set; otherwise the caller must
// keep them alive.
struct QTKBaseBoxDraw::Private
{
    QImage* checkedImage = nullptr;
    QImage* uncheckedImage = nullptr;
    QImage* partialImage = nullptr;
    std::unique_ptr<QImage> icon;
    QRect iconRect;
    QRect checkRect;
    QRect textRect;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QAbstractButton* owner = nullptr;
    enumBoxType boxType = BoxTriState;
    bool hasDisabledCell = true;
    bool ownsImages = false;
    QVariant data;
    bool bgFillMode = false;
    bool checkImageTopAlignment = false;
};

QTKBaseBoxDraw::QTKBaseBoxDraw(QAbstractButton* owner, enumBoxType boxType)
    : d(new Private)
{
    d->owner = owner;
    d->boxType = boxType;
}

QTKBaseBoxDraw::~QTKBaseBoxDraw()
{
    releaseImages();
}

void QTKBaseBoxDraw::releaseImages()
{
    if (d->ownsImages) {
        delete d->checkedImage;
        delete d->uncheckedImage;
        delete d->partialImage;
    }
    d->checkedImage = nullptr;
    d->uncheckedImage = nullptr;
    d->partialImage = nullptr;
    d->ownsImages = false;
}

void QTKBaseBoxDraw::setCheckImage(const QString& checked, const QString& unchecked, const QString& partial,
                                   bool reserved, bool hasDisabledCell)
{
    if (!QFile::exists(checked))
        return;
    QImage checkedImage = QTKPictureFile::load(checked);
    QImage uncheckedImage = QTKPictureFile::load(unchecked);
    QImage partialImage = QTKPictureFile::load(partial);
    // The images are locals that die on return, so copy must be true for the drawer to keep them.
    setCheckImage(&checkedImage, &uncheckedImage, &partialImage, reserved, hasDisabledCell, true);
}

void QTKBaseBoxDraw::setCheckImage(QImage* checked, QImage* unchecked, QImage* partial, bool /*reserved*/,
                                   bool hasDisabledCell, bool copy)
{
    if (!d->owner)
        return;
    // Old pictures go first, so a rejected call leaves none and isCustomDraw turns false.
    releaseImages();
    if (!checked || !unchecked || checked->isNull() || unchecked->isNull())
        return;

    // A partial picture that did not load counts as none.
    if (partial && partial->isNull())
        partial = nullptr;
    // Without copying, the caller's own images are stored and get the ratio set below.
    d->ownsImages = copy;
    d->checkedImage = copy ? new QImage(*checked) : checked;
    d->uncheckedImage = copy ? new QImage(*unchecked) : unchecked;
    d->partialImage = (copy && partial) ? new QImage(*partial) : partial;
    for (QImage* image : {d->checkedImage, d->uncheckedImage, d->partialImage}) {
        if (image)
            image->setDevicePixelRatio(pictureRatio);
    }
    d->hasDisabledCell = hasDisabledCell;

    // Example: a 64x32 strip with a disabled cell gives a 64/2/2 = 16 by 32/2 = 16 check area; its
    // top is kept from before.
    const int cells = hasDisabledCell ? 2 : 1;
    d->checkRect = QRect(0, d->checkRect.top(), d->checkedImage->width() / cells / 2, d->checkedImage->height() / 2);
    // The owner only grows here, never shrinks.
    if (d->owner->height() < d->checkRect.height())
        d->owner->resize(d->owner->width(), d->checkRect.height());
    // Width 0 makes DrawCheckText stretch the text to the owner's right edge.
    d->textRect.setLeft(d->checkRect.width() + textGap);
    d->textRect.setWidth(0);
    d->owner->update();
}

void QTKBaseBoxDraw::setBtnIcon(const QString& path)
{
    if (!QFile::exists(path))
        return;
    d->icon.reset(QTKPictureFile::loadNew(path));
}

void QTKBaseBoxDraw::setIconRect(const QRect& rect)
{
    d->iconRect = rect;
}

void QTKBaseBoxDraw::setTextRect(const QRect& rect)
{
    d->textRect = rect;
}

void QTKBaseBoxDraw::setAlignment(Qt::Alignment alignment)
{
    d->alignment = alignment;
}

Qt::Alignment QTKBaseBoxDraw::alignment() const
{
    return d->alignment;
}

void QTKBaseBoxDraw::setData(const QVariant& data)
{
    d->data = data;
}

QVariant QTKBaseBoxDraw::getData() const
{
    return d->data;
}

void QTKBaseBoxDraw::setBgFillMode(bool on)
{
    d->bgFillMode = on;
}

void QTKBaseBoxDraw::setCheckImageTopAlignment(bool on)
{
    d->checkImageTopAlignment = on;
}

bool QTKBaseBoxDraw::isCustomDraw() const
{
    return d->checkedImage != nullptr;
}

QRect QTKBaseBoxDraw::checkRect() const
{
    return d->checkRect;
}

QRect QTKBaseBoxDraw::textRect() const
{
    return d->textRect;
}

// Explicit line breaks count: a wrapped text makes the box as high as its lines.
void QTKBaseBoxDraw::adjustSize()
{
    if (!d->owner)
        return;
    const QString text = d->owner->text();
    const QRect textSize = QFontMetrics(d->owner->font()).boundingRect(QRect(), 0, text);
    // Example: a 16x16 check area and 40x14 text give 16 + 40 + 5 = 61 by 16; empty text gives
    // 16x16.
    const int width = d->checkRect.width() + (text.isEmpty() ? 0 : textSize.width() + textGap);
    const int height = qMax(d->checkRect.height(), text.isEmpty() ? 0 : textSize.height());
    d->owner->resize(width, height);
    d->textRect.setWidth(0);
}

void QTKBaseBoxDraw::paintEvent(QPaintEvent* /*event*/)
{
    if (!d->owner)
        return;
    // Later parts cover earlier ones where they overlap.
    QPainter painter(d->owner);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    DrawCheckImage(painter);
    DrawIconImage(painter);
    DrawCheckText(painter);
}

QImage* QTKBaseBoxDraw::imageForState() const
{
    int state = Qt::Checked;
    // Tri-state falls back to isChecked() for owners that are not a QCheckBox; BoxAlwaysChecked
    // and other types keep Qt::Checked.
    if (d->boxType == BoxTriState) {
        auto* box = qobject_cast<QCheckBox*>(d->owner);
        state = box ? box->checkState() : (d->owner->isChecked() ? Qt::Checked : Qt::Unchecked);
    } else if (d->boxType == BoxTwoState) {
        state = d->owner->isChecked() ? Qt::Checked : Qt::Unchecked;
    }
    switch (state) {
    case Qt::Unchecked:
        return d->uncheckedImage;
    case Qt::PartiallyChecked:
        // Null when no partial picture was given, and then no picture is drawn.
        return d->partialImage;
    default:
        return d->checkedImage;
    }
}

int QTKBaseBoxDraw::checkImageTop(int pictureHeight) const
{
    // Centres the picture on the first line, measured by one letter: a 14-pixel line, a 16-pixel
    // picture and a text top of 2 give (14 - 16) / 2 + 2 = 1.
    if (d->checkImageTopAlignment) {
        const int lineHeight = QFontMetrics(d->owner->font()).boundingRect(QStringLiteral("a")).height();
        return (lineHeight - pictureHeight) / 2 + d->textRect.top();
    }
    // A top below 1 centres in the owner: a 24-pixel owner and a 16-pixel picture give 4.
    if (d->checkRect.top() < 1)
        return (d->owner->height() - pictureHeight) / 2;
    return d->checkRect.top();
}

void QTKBaseBoxDraw::DrawCheckImage(QPainter& painter)
{
    QImage* image = imageForState();
    if (!image)
        return;
    const int cellWidth = d->checkRect.width();
    const int cellHeight = d->checkRect.height();
    // The source moves one cell right only when the strip has a disabled cell and the owner is
    // disabled.
    const bool disabledCell = d->hasDisabledCell && !d->owner->isEnabled();
    const QRect source(disabledCell ? cellWidth : 0, 0, cellWidth, cellHeight);

    if (d->bgFillMode) {
        // QImage::copy works in stored pixels, so the logical source is doubled: a 16-wide
        // disabled cell is copied from x = 32, 32 pixels wide.
        QImage cell = d->hasDisabledCell
            ? image->copy(QRect(source.topLeft() * 2, source.size() * 2))
            : *image;
        cell.setDevicePixelRatio(pictureRatio);
        QBaseImageDraw::drawBtnImageBg(painter, d->owner->rect(), cell, true);
        return;
    }
    const QRect target(d->checkRect.left(), checkImageTop(cellHeight), cellWidth, cellHeight);
    QBaseImageDraw::drawImage(painter, target, source, *image);
}

void QTKBaseBoxDraw::DrawIconImage(QPainter& painter)
{
    if (!d->icon || d->icon->isNull())
        return;
    // A zero-sized icon area takes half the icon's stored size and keeps it.
    if (d->iconRect.width() == 0)
        d->iconRect.setWidth(d->icon->width() / 2);
    if (d->iconRect.height() == 0)
        d->iconRect.setHeight(d->icon->height() / 2);
    QBaseImageDraw::drawImage(painter, d->iconRect, QRect(QPoint(0, 0), d->iconRect.size()), *d->icon);
}

void QTKBaseBoxDraw::DrawCheckText(QPainter& painter)
{
    const QString text = d->owner->text();
    if (text.isEmpty())
        return;
    if (d->textRect.width() == 0)
        d->textRect.setRight(d->owner->width() - 1);
    if (d->textRect.height() == 0)
        d->textRect.setBottom(d->owner->height() - 1);

    const QFont previousFont = painter.font();
    painter.setFont(d->owner->font());
    painter.setPen(d->owner->palette().color(QPalette::WindowText));
    // Top-aligned text is drawn whole, ignoring the alignment; otherwise it is elided to the
    // area's width.
    if (d->checkImageTopAlignment) {
        painter.drawText(QRectF(d->textRect), text, QTextOption());
    } else {
        const QString elided = painter.fontMetrics().elidedText(text, Qt::ElideRight, d->textRect.width());
        painter.drawText(d->textRect, int(d->alignment), elided);
    }
    painter.setFont(previousFont);
}
