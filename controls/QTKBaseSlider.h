#pragma once

#include "QTKBaseProgress.h"

#include <QMouseEvent>
#include <QPoint>

class QTKBaseButton;
class QTKBaseSliderPrivate;

// A value bar the user can drag: a knob sits at the value on a horizontal or
// vertical bar; clicks and drags on the bar or the knob set the value, and
// arrow keys step it by a hundredth of the range.
class QTKBaseSlider : public QTKBaseProgress
{
    Q_OBJECT

public:
    explicit QTKBaseSlider(QWidget* parent = nullptr);
    ~QTKBaseSlider() override;

    // A new knob from a four-state strip; a picture that cannot be loaded
    // leaves a 10-pixel knob without picture.
    bool setBtnImage(const QString& path);
    QTKBaseButton* getButton() const;
    // Shift of the knob across the bar's axis.
    void setBtnOffset(int offset);
    // Offsets shorter than half the knob become half its width.
    void setOffset(int start, int end);
    void setEnabledPull(bool enabled);
    bool enablePull() const;

    // Length of the bar between the offsets, and conversions between points
    // of the slider and values; a vertical slider counts from its bottom end.
    int getValidLenght() const;
    int correctPoint(QPoint point) const;
    bool isValidRange(QPoint point) const;
    void PointToValue(QPoint point);
    void valueToPoint(QPoint& point) const;

signals:
    void sendProgressValue(double fraction);
    void sendActiveValue(double distanceFromMinimum);
    void sendPressEvent(QMouseEvent* event);
    void sendReleseEvent(QMouseEvent* event);

public slots:
    // Moves the knob without any of the slider's own signals.
    void setValue(double value);
    void setValue(int value);
    void btnMouseMove(QMouseEvent* event, int pressX);
    void btnMouseDown(QMouseEvent* event, int pressX);
    void btnMouseRelease(QMouseEvent* event, int pressX);

protected:
    virtual void calcBtnPostion();
    virtual void OnKeyLeftDown();
    virtual void OnKeyRightUp();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The pointer in slider coordinates, also while the knob has the mouse.
    QPoint pointerPosition(QMouseEvent* event) const;
    void stepBy(double step);

    QTKBaseSliderPrivate* d;
};
