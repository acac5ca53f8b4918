#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QVariant>

class QAbstractButton;
class QEvent;
class QFocusEvent;
class QImage;
class QMouseEvent;
class QPaintEvent;
class QPainter;
class QTimerEvent;
class QTKBaseButtonDrawPrivate;

// Paints a button from one picture of four equal cells (normal, hover, pressed,
// disabled) stored at twice its size, with text, an icon, a blinking effect and
// a round count tag, and keeps the button's state from its mouse events. Not a
// QObject: the button forwards its events here.
class QTKBaseButtonDraw
{
public:
    enum BtnState { StateNormal = 0, StateHover = 1, StatePressed = 2, StateDisabled = 3 };

    explicit QTKBaseButtonDraw(QAbstractButton* owner);
    virtual ~QTKBaseButtonDraw();
    QTKBaseButtonDraw(const QTKBaseButtonDraw&) = delete;
    QTKBaseButtonDraw& operator=(const QTKBaseButtonDraw&) = delete;

    // Loads the strip; true when the file exists. The button takes the size of one cell.
    bool setButtonImage(QString path, bool gridView);
    // With copy the button keeps its own copy; without, image must outlive the button.
    bool setButtonImage(QImage* image, bool gridView, bool copy);
    bool setButtonImage(QImage& image, bool gridView);
    QImage* getButtonImage() const;

    void setStaticState(bool on);
    void setBtnState(int state);
    int getBtnState() const;
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const;
    void setTextColor(QColor color);
    void setTextColor(QColor normal, QColor hover, QColor pressed, QColor disabled);
    void setTextRect(QRect rect);
    QRect textRect() const;
    bool setBtnIcon(QString path);
    bool setBtnIcon(QImage icon);
    void setIconBtnMode(bool on);
    bool isIconbtnMode() const;
    void setIconRect(QRect rect);
    void setGridView(bool on);
    void setTag(int tag);
    int getTag() const;
    void setDoneSign(int sign);
    int getDoneSign() const;

    void resetCount();
    void addItemCount();
    int itmeCount() const;
    void setTagPixelSize(int size);
    void setTagRect(QRect rect);
    void setTagBgImage(QString normal, QString alternate);
    void setTagBgAlternateColor(QColor normal, QColor alternate);
    void setTagTextAlternateColor(QColor normal, QColor alternate);
    void setAlternateEffect(bool on, int intervalMs);
    void startFlicker(int intervalMs);
    void stopFlicker();
    void setEnterIsChangeMouse(bool on);
    bool getEnterIsChangeMouse() const;
    int getMouseMapValue() const;
    int getPressMapValueY() const;
    bool isCustomDraw() const;

    virtual void setUserVariant(const QVariant& value);
    virtual QVariant getUserVariant() const;
    virtual QColor currentDrawColor() const;

    // Event entry points; press, release and move answer whether the owner
    // should report the event.
    bool mousePressEvent(QMouseEvent* event);
    bool mouseReleaseEvent(QMouseEvent* event);
    bool mouseMoveEvent(QMouseEvent* event);
    void enterEvent(QEvent* event);
    void leaveEvent(QEvent* event);
    void changeEvent(QEvent* event);
    void timerEvent(QTimerEvent* event);
    virtual void focusInEvent(QFocusEvent* event);
    virtual void focusOutEvent(QFocusEvent* event);
    void paintEvent(QPaintEvent* event);

protected:
    virtual void DrawBackground(QPainter& painter);
    virtual void DrawButtonText(QPainter& painter);
    virtual void DrawFocus(QPainter& painter);
    virtual void DrawIcon(QPainter& painter);
    virtual void DrawFlicker(QPainter& painter);
    virtual void DrawDigitalTag(QPainter& painter);

private:
    void changeState(int state, bool immediate);
    bool showsPressedForChecked() const;

    QTKBaseButtonDrawPrivate* d;
};
