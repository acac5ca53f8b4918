#pragma once

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QRect>
#include <QString>

class QByteArray;
class QDialog;
class QEvent;
class QFocusEvent;
class QMouseEvent;
class QPaintEvent;
class QPainter;
class QResizeEvent;
class QShowEvent;
class QWidget;
class QBaseDrawWidgetPrivate;

// Width then height of a corner of the background's nine-grid, in logical pixels.
struct rectSize
{
    int width = 0;
    int height = 0;
};

// The drawing mixin of every frameless window: paints the background (a colour
// or a 2x picture as a nine-grid), a logo and the title, moves the window by its
// top band, resizes it by its edges and toggles it between normal and maximised.
// It works on its host widget and is not a QObject; the window bases forward
// their events to it.
class QBaseDrawWidget
{
public:
    // The kind of host decides whether the mixin moves and resizes it.
    enum dlgType {
        DrawMainFrame = 0,   // resizable without hover tracking (the main window)
        DrawResizable = 1,   // resizable, with hover tracking
        DrawFixed = 2,       // neither moved nor resized by the mixin
    };

    // Which edges may be dragged.
    enum enumStretchPolicy {
        StretchNone = 0,
        StretchHorizontal = 1,   // left and right edges
        StretchVertical = 2,     // top and bottom edges and the four corners
        StretchAll = 3,
    };

    // The edge or corner under the pointer.
    enum CursorAndState {
        CursorNone = 0,
        CursorLeft = 1,
        CursorTopLeft = 2,
        CursorTop = 3,
        CursorTopRight = 4,
        CursorRight = 5,
        CursorBottomRight = 6,
        CursorBottom = 7,
        CursorBottomLeft = 8,
    };

    QBaseDrawWidget(QWidget* host, dlgType kind);
    virtual ~QBaseDrawWidget();
    QBaseDrawWidget(const QBaseDrawWidget&) = delete;
    QBaseDrawWidget& operator=(const QBaseDrawWidget&) = delete;

    void setDrawWidget(QWidget* host);
    QWidget* DrawWiget() const;

    void setMoveTopHeight(int height);
    void setStretchWidth(int width);
    int stretchWidth() const;
    void setStretchOffset(int offset);
    void setStretchPolicy(enumStretchPolicy policy);
    void setMoveChangeCorrect(int correction);
    void setTransparentW(int width);
    void setTransparentW(int left, int top, int right, int bottom);
    QMargins getTransparentMg() const;

    void setBackgroundImage(QString path, bool resizable);
    void setBackgroundImage(QImage image, bool resizable);
    void changeBackgroundImage(QImage image);
    void setGridViewInfo(rectSize topLeft, rectSize topRight, rectSize bottomLeft, rectSize bottomRight);
    void setGridViewPanDraw(bool tiled);
    void setBackgrounColor(QColor color);
    QColor getBackgrounColor() const;
    void setLogoImage(QString path);
    void setLogoImage(QImage image);
    void setLogoRect(QRect rect);
    void setDlgTitle(QString title);
    QString getDlgTitle() const;
    void setTitleRect(QRect rect);
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const;
    void setBottomLineColor(QColor color);

    CursorAndState cursorAndState() const;
    bool isMaxSize() const;
    void setShowStretchArea(bool show);
    void setWinSystemResizeMode(bool on);
    bool winSystemResizeMode() const;
    void setVideoPlayerFrameMode(bool on);
    bool getIsVidePlayerFrameMode() const;
    void setExecTopToWgt(bool on);
    bool getExecTopToWgt() const;

    void CenterDlg(QDialog& dialog);
    QRect getValidRect() const;
    bool isSupportSystemReize() const;
    void setUiResetLocationCb(void (*callback)(QWidget*));
    void setWindowsPos(int x, int y, int w, int h);

    // Lays out the host's children by absolute geometry; runs on every show and resize.
    virtual void resetControlLocation();
    virtual void OnBtnMax();
    virtual void setCursorType(CursorAndState state);
    virtual void setCursorAndState(QMouseEvent* event);
    virtual void setFrameGeomtry(QMouseEvent* event);
    virtual void DrawLogo(QPainter& painter);
    virtual void DrawWgtText(QPainter& painter);

    // Event handlers, called by the window bases after the Qt base's own.
    bool event(QEvent* event);
    void mousePressEvent(QMouseEvent* event);
    void mouseMoveEvent(QMouseEvent* event);
    void mouseReleaseEvent(QMouseEvent* event);
    void mouseDoubleClickEvent(QMouseEvent* event);
    void focusOutEvent(QFocusEvent* event);
    void paintEvent(QPaintEvent* event);
    void resizeEvent(QResizeEvent* event);
    void showEvent(QShowEvent* event);
    bool nativeEvent(const QByteArray& eventType, void* message, long* result);

private:
    void drawNineGrid(QPainter& painter, const QRect& painted);
    void drawStretchArea(QPainter& painter, const QRect& painted);
    bool pointerOverChild(const QPoint& localPos) const;
    void relayout();

    QBaseDrawWidgetPrivate* d;
};
