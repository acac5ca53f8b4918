#pragma once

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QRect>

#include <memory>

class QModelIndex;
class QPainter;
class QStyleOptionViewItem;
class QTKViewImageRegistry;
class QWidget;

// How item and item-image corners are rounded.
struct QTKDrawViewRoundedInfo
{
    int radius = 0;                      // item background radius; 0 = square
    QColor cornerColor = QColor(0, 0, 0, 0); // painted outside the rounded item corners
    bool cornerByImage = true;           // corner image laid over the item, else a rounded clip
    int imageRadius = 0;                 // item image radius; 0 = square
    bool imageCornerByImage = true;      // the same choice for the item image

    // The corner and frame picture of every rounded step, in image pixels:
    // a rounded rectangle over the whole rect, outlined (pen widths below 1
    // draw no outline) and filled, with the corners outside it in cornerColor
    // or, with clearCorners, transparent.
    static QImage createFrameImage(QRect rect, int radius, int penWidth, QColor penColor, QColor cornerColor,
                                   QColor fillColor, bool clearCorners);
};

// The parameters of one image draw.
struct ImageDrawInfo
{
    QColor bgColor = QColor(0, 0, 0, 255); // fills the rect before the image
    bool bgShow = false;                   // a null image still paints background and tint
    QColor cornerColor = QColor(0, 0, 0, 0);
    int radius = 0;
    bool cornerByImage = true;
    QColor fgColor = QColor(0, 0, 0, 0);   // tint over the image
};

// The painting half of every item delegate: look attributes and the drawing
// steps (row background, rounded corners, selection or hover frame, item
// image). Each colour and rect source is virtual, so a delegate that replaces
// one source changes every step that reads it.
class QTKViewDrawDelegate
{
public:
    // How an image is fitted into its rect; pictures are stored at twice their displayed size.
    enum drawPhotoType {
        DrawNatural = 0,      // logical size at the rect's top-left
        DrawStretch = 1,      // stretched to the rect
        DrawFit = 2,          // scaled inside, aspect kept, centred
        DrawCrop = 3,         // centre part with the rect's aspect, stretched
        DrawNaturalCentre = 4 // logical size, centred
    };

    QTKViewDrawDelegate();
    virtual ~QTKViewDrawDelegate();
    QTKViewDrawDelegate(const QTKViewDrawDelegate&) = delete;
    QTKViewDrawDelegate& operator=(const QTKViewDrawDelegate&) = delete;

    virtual void setViewBgColor(QColor color);
    virtual QColor getViewBgColor() const;
    virtual void setSelectedBackgroundColor(QColor color);
    virtual QColor getSelectedBackgroundColor() const;
    virtual void setSelectedTextColor(QColor color);
    virtual QColor getSelectedTextColor() const;
    virtual void setFrameWidth(int width);
    virtual int getFrameWidth() const;
    virtual void setFrameMargins(int left, int top, int right, int bottom);
    virtual QMargins getFrameMargins() const;
    virtual void setFrameColor(QColor color);
    virtual QColor getFrameColor() const;
    virtual void setHoverFrameWidth(int width);
    virtual int getHoverFrameWidth() const;
    virtual void setHoverFrameColor(QColor color);
    virtual QColor getHoverFrameColor() const;
    virtual void setImageDrawType(drawPhotoType type);
    virtual drawPhotoType getImageDrawType() const;
    virtual void setImageBgColor(QColor color);
    virtual QColor getImageBgColor() const;
    virtual void setImageBgShow(bool show);
    virtual bool getImageBgIsShow() const;
    virtual void setDrawRoundedInfo(QTKDrawViewRoundedInfo info);
    virtual QTKDrawViewRoundedInfo getDrawRoundedInfo() const;

    virtual void DrawBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void drawItemRounded(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const;
    virtual void DrawItemFrame(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // The item's picture as it stands; a file's picture not yet read is null
    // (drawn as one that does not read) and option.widget repaints when it is in.
    virtual QImage getDrawImage(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual QRect getImgDrawRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual QColor getImageBgColorForIndex(const QModelIndex& index) const;
    virtual QColor getImageFgColorForIndex(const QModelIndex& index) const;
    virtual QColor currtItemBgColor(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual QColor itemBgColor(const QModelIndex& index) const;
    virtual bool isHoverItem(const QModelIndex& index) const;
    virtual QRect itemBgRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual QRect itemFrameRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // Stored as signed 16-bit values.
    void setImageMargins(int left, int top, int right, int bottom);
    void setImageMargins(QMargins margins);
    QMargins ImageMargins() const;

    // Where "0x<id>" image texts are looked up; owned by the page.
    void setImageRegistry(QTKViewImageRegistry* registry);
    QTKViewImageRegistry* imageRegistry() const;

    // One image fitted into rect by type; a zero-sized rect draws nothing.
    static void drawViewImage(QPainter* painter, QImage* image, QRect rect, drawPhotoType type, ImageDrawInfo* info);

    // The image an item names: "0x<hex id>" (id not 0) is an image of the
    // registry (null when unknown or without a registry); any other text is a
    // file, as loadedPicture gives it.
    static QImage imageFromSource(const QString& source, const QTKViewImageRegistry* registry, const QWidget* view);
    // True with *picture set (null for a file that does not read) when the
    // picture of fileName is read; false while it is being read, and view (an
    // item view's viewport) repaints once it is in. Never reads the file on the
    // caller's thread.
    static bool loadedPicture(const QByteArray& fileName, const QWidget* view, QImage* picture);

protected:
    // Draw margins keep signed 16-bit values; larger ones wrap.
    static QMargins truncatedMargins(int left, int top, int right, int bottom);
    // The frame picture of a corner radius r (logical): 3r x 3r at ratio 2 with
    // radius r, for nine-slicing over a target so that only the corners keep their size.
    static QImage roundedFrameImage(int radius, int penPixels, QColor penColor, QColor cornerColor,
                                    QColor fillColor, bool clearCorners);
    // The image info of an item's image cell, as every delegate fills it.
    ImageDrawInfo imageDrawInfo(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // Draws an item's image into getImgDrawRect with the item's image info.
    void drawIndexImage(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                        QImage& image) const;

private:
    struct Attributes;
    std::unique_ptr<Attributes> d;
};
