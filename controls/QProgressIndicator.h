#pragma once

#include <QColor>
#include <QWidget>

class QProgressIndicatorPrivate;

// The busy spinner: rotating spokes, shrinking dots, or an arc that runs
// along a ring with an eased speed.
class QProgressIndicator : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int delay READ animationDelay WRITE setAnimationDelay)
    Q_PROPERTY(bool displayedWhenStopped READ isDisplayedWhenStopped WRITE setDisplayedWhenStopped)
    Q_PROPERTY(QColor color READ color WRITE setColor)

public:
    enum IndicatorPolicy {
        RoundedSpokes = 1,
        Dots = 2,
        AnnularArc = 3,
    };

    explicit QProgressIndicator(QWidget* parent = nullptr);
    ~QProgressIndicator() override;

    void startAnimation();
    void stopAnimation();
    void setAnimationDelay(int milliseconds);
    int animationDelay() const;
    bool isAnimated() const;
    void setDisplayedWhenStopped(bool displayed);
    bool isDisplayedWhenStopped() const;
    void setColor(const QColor& color);
    QColor color() const;
    void setBgColor(const QColor& color);
    void setIndicatorPolicy(IndicatorPolicy policy);
    // Degrees, advanced by every tick of the animation.
    int angle() const;

    // The arc counter (0 to 10000) that every running arc indicator shares.
    static int arcCounter();
    // The counter after one tick: it speeds up and slows down along the ring.
    static int nextArcCounter(int counter);

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    virtual void DrawAnimation(QPainter& painter);
    virtual void DrawAnnular(QPainter& painter);

    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QProgressIndicatorPrivate* d;
};
