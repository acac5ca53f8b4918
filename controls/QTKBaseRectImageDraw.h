#pragma once

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QRect>
#include <QString>

class QEvent;
class QMouseEvent;
class QPainter;
class QPaintEvent;
class QWidget;
class QTKBaseRectImageDrawPrivate;

// Draws a rectangular field over a nine-sliced picture, with an optional icon
// and text, a four-state look and an error look. Not a QObject: the widget
// that mixes it in forwards its events here.
class QTKBaseRectImageDraw
{
public:
    enum WheelPolicy {
        WheelToBase = 0,       // the widget's base handling, so an enclosing view scrolls
        WheelConsumed = 1,     // the wheel never reaches the parent
        WheelWhenFocused = 2,  // base handling with focus, consumed without
    };

    explicit QTKBaseRectImageDraw(QWidget* owner);
    virtual ~QTKBaseRectImageDraw();

    bool setBackgroundImage(const QString& path);
    bool setBackgroundImage(const QImage& image);
    bool setRectIcon(const QString& path);
    bool setRectIcon(const QImage& image);
    void setIconRect(const QRect& rect);
    QRect iconRect() const;

    void setDrawText(const QString& text);
    QString drawText() const;
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const;
    void setTextDrawable(bool drawable);
    bool isTextDrawable() const;
    void setDrawTextMargins(int left, int top, int right, int bottom);
    void setDrawTextMargins(const QMargins& margins);
    QMargins drawTextMargins() const;

    void setTextColor(const QColor& color);
    void setTextColor(const QColor& normal, const QColor& hover, const QColor& pressed,
                      const QColor& disabled);
    void setCheckState(bool checked);

    void setWheelEnablePolicy(WheelPolicy policy);
    WheelPolicy getWheelEnablePolicy() const;
    // Whether a wheel turn goes to the widget's own handling under the policy.
    bool wheelReachesBase() const;

    void setErrorStateImage(const QString& path);
    void setErrorState(bool error);
    bool errorState() const;

    void setIconBtnMode(bool on);
    bool IsIconBtnMode() const;
    void setBtnMode(bool on);
    bool isBtnMode() const;
    void setFocusDraw(bool on);

    bool isCustomDraw() const;
    // 0 normal, 1 hover, 2 pressed, 3 disabled.
    int drawState() const;
    void resetBtnState();

    virtual bool drawHaveFocus() const;

    void paintEvent(QPaintEvent* event);
    void mousePressEventDraw(QMouseEvent* event);
    void mouseReleaseEventDraw(QMouseEvent* event);
    void enterEventDraw(QEvent* event);
    void leaveEventDraw(QEvent* event);
    void changeEventDraw(QEvent* event);

    // The text colour of the present look; also remembered as the current colour.
    QColor drawTextColor();

protected:
    virtual void drawBackgroundImage(QPainter& painter);
    virtual void drawIcon(QPainter& painter);
    virtual void drawRectText(QPainter& painter);

    QWidget* owner() const;

private:
    // The cell of a four-state strip that the present look shows, or -1.
    int cellForLook() const;
    void setState(int state, bool repaintNow);

    QTKBaseRectImageDrawPrivate* d;
};
