/*
 * A base painting delegate whose settings sit in one private Attributes block; subclasses call its
 * steps and override the virtual rect, colour and hover hooks. A row's background goes first (view
 * colour, corner colour, then the item colour clipped to a rounded rect or capped with a corner
 * picture), then an optional frame, then its picture. The picture comes from the decoration role,
 * either as an id looked up in the image registry or as a file from the shared picture loader,
 * which repaints the view when it calls back, and drawViewImage lays it into the image rect in one
 * of five modes.
 */
#include "QTKViewDrawDelegate.h"

#include "QBaseImageDraw.h"
#include "QPictureLoader.h"
#include "QTKPictureFile.h"
#include "QTKViewImageRegistry.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QBrush>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleOptionViewItem>

namespace {

bool isUsableIndex(const QModelIndex& index)
{
    return index.isValid() && index.model();
}

void fillStrip(QPainter* painter, int left, int top, int right, int bottom, const QColor& color)
{
    painter->fillRect(QRect(QPoint(left, top), QPoint(right, bottom)), color);
}

} // namespace

struct QTKViewDrawDelegate::Attributes
{
    // Defaults: pictures fit, an opaque grey selection with white text, zero-width frames and no
    // image background.
    drawPhotoType imageDrawType = DrawFit;
    QTKDrawViewRoundedInfo roundedInfo;
    QColor selectedBackground = QColor(135, 135, 135, 255);
    QColor selectedText = QColor(255, 255, 255, 255);
    QMargins imageMargins;
    QColor viewBackground = QColor(240, 240, 240, 255);
    QColor imageBackground = QColor(0, 0, 0, 255);
    bool imageBackgroundShown = false;
    int frameWidth = 0;
    QColor frameColor = QColor(0, 0, 255, 255);
    QMargins frameMargins;
    int hoverFrameWidth = 0;
    QColor hoverFrameColor = QColor(0, 0, 255, 255);
    // A QPointer, so imageRegistry() gives null once the registry is destroyed and ids then
    // resolve to empty images.
    QPointer<QTKViewImageRegistry> registry;
};

QImage QTKDrawViewRoundedInfo::createFrameImage(QRect rect, int radius, int penWidth, QColor penColor,
                                                QColor cornerColor, QColor fillColor, bool clearCorners)
{
    // The library routine always strokes; a transparent pen is the "no outline" case.
    const QColor outline = penWidth >= 1 ? penColor : QColor(Qt::transparent);
    // Only the rect's size counts: the picture is drawn from (0, 0) whatever the rect's position.
    return QBaseImageDraw::createImage(QRect(QPoint(0, 0), rect.size()), radius, qMax(penWidth, 1), outline,
                                       cornerColor, fillColor, clearCorners);
}

QTKViewDrawDelegate::QTKViewDrawDelegate()
    : d(std::make_unique<Attributes>())
{
}

QTKViewDrawDelegate::~QTKViewDrawDelegate() = default;

void QTKViewDrawDelegate::setViewBgColor(QColor color) { d->viewBackground = color; }
QColor QTKViewDrawDelegate::getViewBgColor() const { return d->viewBackground; }
void QTKViewDrawDelegate::setSelectedBackgroundColor(QColor color) { d->selectedBackground = color; }
QColor QTKViewDrawDelegate::getSelectedBackgroundColor() const { return d->selectedBackground; }
void QTKViewDrawDelegate::setSelectedTextColor(QColor color) { d->selectedText = color; }
QColor QTKViewDrawDelegate::getSelectedTextColor() const { return d->selectedText; }
void QTKViewDrawDelegate::setFrameWidth(int width) { d->frameWidth = width; }
int QTKViewDrawDelegate::getFrameWidth() const { return d->frameWidth; }

void QTKViewDrawDelegate::setFrameMargins(int left, int top, int right, int bottom)
{
    d->frameMargins = QMargins(left, top, right, bottom);
}

QMargins QTKViewDrawDelegate::getFrameMargins() const { return d->frameMargins; }
void QTKViewDrawDelegate::setFrameColor(QColor color) { d->frameColor = color; }
QColor QTKViewDrawDelegate::getFrameColor() const { return d->frameColor; }
void QTKViewDrawDelegate::setHoverFrameWidth(int width) { d->hoverFrameWidth = width; }
int QTKViewDrawDelegate::getHoverFrameWidth() const { return d->hoverFrameWidth; }
void QTKViewDrawDelegate::setHoverFrameColor(QColor color) { d->hoverFrameColor = color; }
QColor QTKViewDrawDelegate::getHoverFrameColor() const { return d->hoverFrameColor; }
void QTKViewDrawDelegate::setImageDrawType(drawPhotoType type) { d->imageDrawType = type; }
QTKViewDrawDelegate::drawPhotoType QTKViewDrawDelegate::getImageDrawType() const { return d->imageDrawType; }
void QTKViewDrawDelegate::setImageBgColor(QColor color) { d->imageBackground = color; }
QColor QTKViewDrawDelegate::getImageBgColor() const { return d->imageBackground; }
void QTKViewDrawDelegate::setImageBgShow(bool show) { d->imageBackgroundShown = show; }
bool QTKViewDrawDelegate::getImageBgIsShow() const { return d->imageBackgroundShown; }
void QTKViewDrawDelegate::setDrawRoundedInfo(QTKDrawViewRoundedInfo info) { d->roundedInfo = info; }
QTKDrawViewRoundedInfo QTKViewDrawDelegate::getDrawRoundedInfo() const { return d->roundedInfo; }

QMargins QTKViewDrawDelegate::truncatedMargins(int left, int top, int right, int bottom)
{
    // Each side is cut to 16 bits, so values outside -32768..32767 wrap: 40000 becomes -25536.
    return QMargins(static_cast<qint16>(left), static_cast<qint16>(top), static_cast<qint16>(right),
                    static_cast<qint16>(bottom));
}

void QTKViewDrawDelegate::setImageMargins(int left, int top, int right, int bottom)
{
    d->imageMargins = truncatedMargins(left, top, right, bottom);
}

void QTKViewDrawDelegate::setImageMargins(QMargins margins)
{
    // Goes through the int overload so a QMargins gets the same 16-bit cut.
    setImageMargins(margins.left(), margins.top(), margins.right(), margins.bottom());
}

QMargins QTKViewDrawDelegate::ImageMargins() const { return d->imageMargins; }
void QTKViewDrawDelegate::setImageRegistry(QTKViewImageRegistry* registry) { d->registry = registry; }
QTKViewImageRegistry* QTKViewDrawDelegate::imageRegistry() const { return d->registry; }

void QTKViewDrawDelegate::DrawBackground(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    if (!isUsableIndex(index))
        return;
    const QTKDrawViewRoundedInfo rounded = getDrawRoundedInfo();
    const QRect background = itemBgRect(option, index);
    // The whole cell takes the view colour first, then the background rect the corner colour, so
    // what the rounded clip leaves out shows the corner colour and cell space outside a smaller
    // itemBgRect shows the view colour.
    painter->fillRect(option.rect, getViewBgColor());
    painter->fillRect(background, rounded.cornerColor);

    painter->save();
    // Clips only when corners are made by clipping; with cornerByImage, drawItemRounded covers
    // them afterwards. The save and restore drop the clip and antialiasing before that.
    if (rounded.radius != 0 && !rounded.cornerByImage) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(background), rounded.radius, rounded.radius);
        painter->setClipPath(clip, Qt::ReplaceClip);
        painter->setRenderHint(QPainter::Antialiasing, true);
    }
    painter->fillRect(background, currtItemBgColor(option, index));
    painter->restore();
    drawItemRounded(painter, option, index);
}

void QTKViewDrawDelegate::drawItemRounded(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    const QTKDrawViewRoundedInfo rounded = getDrawRoundedInfo();
    if (!isUsableIndex(index) || rounded.radius == 0 || !rounded.cornerByImage)
        return;
    // The corner picture is filled with the item's current background and shows the corner colour
    // outside its rounded shape, so laying it over the background hides the square corners.
    QImage corners = roundedFrameImage(rounded.radius, 0, Qt::transparent, rounded.cornerColor,
                                       currtItemBgColor(option, index), false);
    QBaseImageDraw::drawBtnImageBg(*painter, itemBgRect(option, index), corners, true);
}

void QTKViewDrawDelegate::DrawItemFrame(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    if (!isUsableIndex(index))
        return;
    int width = 0;
    QColor color;
    // A selected row with a frame width wins over hover; the hover frame needs isHoverItem, which
    // is false in this class, so only subclasses that override it get one.
    if (option.state.testFlag(QStyle::State_Selected) && getFrameWidth() > 0) {
        width = getFrameWidth();
        color = getFrameColor();
    } else if (getHoverFrameWidth() > 0 && isHoverItem(index)) {
        width = getHoverFrameWidth();
        color = getHoverFrameColor();
    } else {
        return;
    }

    const QRect r = itemFrameRect(option, index);
    const int radius = getDrawRoundedInfo().radius;
    painter->save();
    if (radius == 0) {
        // Four strips of width pixels along the inclusive edges: rect (0,0)-(99,39) with width 2
        // gives rows 0-1 and 38-39 and columns 0-1 and 98-99.
        fillStrip(painter, r.left(), r.top(), r.right(), r.top() + width - 1, color);
        fillStrip(painter, r.left(), r.top(), r.left() + width - 1, r.bottom(), color);
        fillStrip(painter, r.right() + 1 - width, r.top(), r.right(), r.bottom(), color);
        fillStrip(painter, r.left(), r.bottom() + 1 - width, r.right(), r.bottom(), color);
    } else {
        // The pen sits on the picture's border, so half of its 4w pixels, w logical, show inside.
        QImage frame = roundedFrameImage(radius, 4 * width, color, Qt::transparent, Qt::transparent, true);
        QBaseImageDraw::drawBtnImageBg(*painter, r, frame, true);
    }
    painter->restore();
}

QImage QTKViewDrawDelegate::getDrawImage(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!isUsableIndex(index))
        return QImage();
    // The decoration role is read as a string and resolved by imageFromSource.
    return imageFromSource(index.data(Qt::DecorationRole).toString(), imageRegistry(), option.widget);
}

QRect QTKViewDrawDelegate::getImgDrawRect(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return option.rect.marginsRemoved(ImageMargins());
}

QColor QTKViewDrawDelegate::getImageBgColorForIndex(const QModelIndex&) const { return getImageBgColor(); }
QColor QTKViewDrawDelegate::getImageFgColorForIndex(const QModelIndex&) const { return QColor(Qt::transparent); }

QColor QTKViewDrawDelegate::currtItemBgColor(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A fully transparent selected colour falls back to the model's background.
    if (option.state.testFlag(QStyle::State_Selected)) {
        const QColor selected = getSelectedBackgroundColor();
        if (selected.alpha() != 0)
            return selected;
    }
    return itemBgColor(index);
}

QColor QTKViewDrawDelegate::itemBgColor(const QModelIndex& index) const
{
    if (!isUsableIndex(index))
        return QColor();
    // Only the brush's colour is used, not its style.
    return index.data(Qt::BackgroundRole).value<QBrush>().color();
}

bool QTKViewDrawDelegate::isHoverItem(const QModelIndex&) const { return false; }
QRect QTKViewDrawDelegate::itemBgRect(const QStyleOptionViewItem& option, const QModelIndex&) const { return option.rect; }

QRect QTKViewDrawDelegate::itemFrameRect(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return option.rect.marginsRemoved(getFrameMargins());
}

void QTKViewDrawDelegate::drawViewImage(QPainter* painter, QImage* image, QRect rect, drawPhotoType type,
                                        ImageDrawInfo* info)
{
    // Null pointers or an empty rect paint nothing, not even the background.
    if (!painter || !image || !info || rect.width() <= 0 || rect.height() <= 0)
        return;
    painter->save();
    const bool clipped = info->radius != 0 && !info->cornerByImage;
    if (clipped) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect), info->radius, info->radius);
        painter->setClipPath(clip);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    }

    // A null image paints the image background only when bgShow is set; otherwise it returns
    // before the foreground and corners as well.
    if (image->isNull()) {
        if (!info->bgShow) {
            painter->restore();
            return;
        }
        painter->fillRect(rect, info->bgColor);
    } else {
        // Changes the caller's image: its device pixel ratio is set here, which is why
        // drawIndexImage takes a non-const reference.
        image->setDevicePixelRatio(QTKPictureFile::kPictureRatio);
        painter->fillRect(rect, info->bgColor);
        // w and h are half the pixel size; the natural, crop and centred modes measure with them.
        const int w = image->width() / 2;
        const int h = image->height() / 2;
        const int rw = rect.width();
        const int rh = rect.height();
        switch (type) {
        case DrawNatural:
            // Natural: the w by h source area goes into a w by h rect at the rect's top-left.
            QBaseImageDraw::drawImage(*painter, QRect(rect.topLeft(), QSize(w, h)), QRect(0, 0, w, h), *image);
            break;
        case DrawStretch:
            // Stretch: the whole picture fills the rect, aspect ignored.
            painter->drawImage(QRectF(rect), *image, QRectF(image->rect()));
            break;
        case DrawFit: {
            // Fit: scaled in pixels to fit inside the rect keeping aspect, its ratio reset to 1 so
            // it is drawn at that pixel size, then centred: a 200x100 picture in a 50x50 rect
            // becomes 50x25 at offset (0, 12).
            QImage fitted = image->scaled(rw, rh, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            fitted.setDevicePixelRatio(1.0);
            painter->drawImage(QPoint(rect.left() + (rw - fitted.width()) / 2, rect.top() + (rh - fitted.height()) / 2),
                               fitted);
            break;
        }
        case DrawCrop: {
            QRect source;
            // Crop: takes the largest centred source area with the rect's aspect, in 64-bit
            // products so they cannot overflow int. With w 100, h 50 and a 40x40 rect, 50*40 <=
            // 100*40, so sw = 50 and the source is (25, 0, 50, 50).
            if (qint64(h) * rw <= qint64(w) * rh) {
                const int sw = static_cast<int>(qint64(h) * rw / rh);
                source = QRect((w - sw) / 2, 0, sw, h);
            } else {
                const int sh = static_cast<int>(qint64(w) * rh / rw);
                source = QRect(0, (h - sh) / 2, w, sh);
            }
            QBaseImageDraw::drawImage(*painter, rect, source, *image);
            break;
        }
        case DrawNaturalCentre:
            // Centred: a w by h area centred in the rect; a picture larger than the rect gets
            // negative offsets and overhangs both sides equally.
            QBaseImageDraw::drawImage(*painter, QRect(rect.left() + (rw - w) / 2, rect.top() + (rh - h) / 2, w, h),
                                      QRect(0, 0, w, h), *image);
            break;
        }
    }

    // The foreground colour is laid over the whole rect after the picture; this class returns
    // transparent for it.
    painter->fillRect(rect, info->fgColor);
    if (info->radius != 0 && info->cornerByImage) {
        // Corner picture with a transparent inside, so only the corners are covered, with the
        // corner colour.
        QImage corners = roundedFrameImage(info->radius, 0, Qt::transparent, info->cornerColor, Qt::transparent, false);
        QBaseImageDraw::drawBtnImageBg(*painter, rect, corners, true);
    }
    painter->restore();
}

QImage QTKViewDrawDelegate::imageFromSource(const QString& source, const QTKViewImageRegistry* registry,
                                            const QWidget* view)
{
    if (source.isEmpty())
        return QImage();
    // A "0x" prefix with a non-zero hex number is a registry id ("0x1A" is 26), giving an empty
    // image when there is no registry. "0x0" or a prefix followed by non-hex text falls through to
    // the file loader.
    if (source.startsWith(QLatin1String("0x"))) {
        bool isNumber = false;
        const quint64 id = source.midRef(2).toULongLong(&isNumber, 16);
        if (isNumber && id != 0)
            return registry ? registry->image(id) : QImage();
    }
    // A path may name a picture from a backup.
    QImage picture;
    loadedPicture(QFile::encodeName(source), view, &picture);
    return picture;
}

bool QTKViewDrawDelegate::loadedPicture(const QByteArray& fileName, const QWidget* view, QImage* picture)
{
    // The QPointer makes the repaint callback do nothing once the view is gone; item views repaint
    // their viewport, other widgets themselves.
    QPointer<QWidget> repainted(const_cast<QWidget*>(view));
    const auto repaint = [repainted] {
        if (auto* items = qobject_cast<QAbstractItemView*>(repainted.data()))
            items->viewport()->update();
        else if (repainted)
            repainted->update();
    };
    return QPictureLoader::shared().take(fileName, QSize(), repainted.data(), repaint, picture);
}

QImage QTKViewDrawDelegate::roundedFrameImage(int radius, int penPixels, QColor penColor, QColor cornerColor,
                                              QColor fillColor, bool clearCorners)
{
    // A radius of 8 gives a 48-pixel square picture with corner radius 16, then marked with the
    // picture ratio.
    const int side = 6 * radius;
    QImage frame = QTKDrawViewRoundedInfo::createFrameImage(QRect(0, 0, side, side), 2 * radius, penPixels, penColor,
                                                            cornerColor, fillColor, clearCorners);
    frame.setDevicePixelRatio(QTKPictureFile::kPictureRatio);
    return frame;
}

ImageDrawInfo QTKViewDrawDelegate::imageDrawInfo(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QTKDrawViewRoundedInfo rounded = getDrawRoundedInfo();
    ImageDrawInfo info;
    info.bgColor = getImageBgColorForIndex(index);
    info.bgShow = getImageBgIsShow();
    // The image corners take the row's current background so they match it, and the image's radius
    // settings are read separately from the row's.
    info.cornerColor = currtItemBgColor(option, index);
    info.radius = rounded.imageRadius;
    info.cornerByImage = rounded.imageCornerByImage;
    info.fgColor = getImageFgColorForIndex(index);
    return info;
}

void QTKViewDrawDelegate::drawIndexImage(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index, QImage& image) const
{
    ImageDrawInfo info = imageDrawInfo(option, index);
    drawViewImage(painter, &image, getImgDrawRect(option, index), getImageDrawType(), &info);
}
