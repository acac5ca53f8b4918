#pragma once

#include <QColor>
#include <QPair>
#include <QPainterPath>
#include <QVector>
#include <QWidget>

class QTKBaseProgressPrivate;

// The value bar: horizontal or vertical, drawn from a track and a fill picture
// with rounded ends (or from the palette without pictures), or a circular
// gauge; with an optional value text. The slider derives from it.
class QTKBaseProgress : public QWidget
{
    Q_OBJECT

public:
    enum ProgressPolicy {
        HorizontalBar = 1,  // fills from the left
        VerticalBar = 2,    // fills from the bottom
        CircularGauge = 3,
    };
    enum BarStyle {
        Donut = 0,
        Pie = 1,
        Line = 2,
    };

    explicit QTKBaseProgress(QWidget* parent = nullptr);
    ~QTKBaseProgress() override;

    void setProgressPolicy(ProgressPolicy policy);
    ProgressPolicy progressPolicy() const;
    void setBarStyle(BarStyle style);
    BarStyle barStyle() const;

    bool setBottomImage(const QString& path);
    bool setTopImage(const QString& path);
    bool setDisableImage(const QString& bottomPath, const QString& topPath);

    double value() const;
    double minimum() const;
    double maximum() const;

    // "%v" the value, "%p" the percentage, "%m" the number of steps.
    void setFormat(const QString& format);
    void resetFormat();
    QString format() const;
    QString getFormatValue() const;
    void setTextAlignment(int alignment);
    // Fractions of the widget's width and height.
    void setTextOffset(float x, float y);
    void setDecimals(int decimals);
    void setCircle(bool rounded);
    void setCircleLenght(int length);

    // Margins along the bar's axis; both drop to 0 when they fill the bar.
    void setOffset(int start, int end);
    int getTLOffset() const;
    int getRBOffset() const;

    void setOutlinePenWidth(double width);
    void setDataPenWidth(double width);
    void setNullPosition(double degrees);
    void setDataColors(const QVector<QPair<double, QColor>>& colors);
    // With an interval, repaints come at most once per interval.
    void setUpdateInterval(int milliseconds);

    // The filled part of a bar with rounded ends.
    QPainterPath getProPath() const;
    // The bar's rectangle (inclusive edges) and the length of its rounded ends.
    QRect getBgRect() const;
    int capLength() const;
    // Length of the filled part along the axis.
    double fillLength() const;

    virtual QString valueToText(double value) const;
    virtual double relativeValue() const;
    virtual double percentValue() const;

signals:
    void valueChanged(double value);

public slots:
    void setRange(double minimum, double maximum);
    void setMinimum(double minimum);
    void setMaximum(double maximum);
    void setValue(double value);
    void setValue(int value);
    void setPercentValie(double fraction);
    void UpdateTime();

protected:
    virtual void DrawBackground(QPainter& painter);
    virtual void DrawBottomImage(QPainter& painter, int cap);
    virtual void DrawTopImage(QPainter& painter, QImage& image, int cap);
    virtual void DrawProgress(QPainter& painter);
    virtual void DrawProgressText(QPainter& painter);
    virtual void valueFormatChanged();
    virtual void drawBase(QPainter& painter, const QRectF& rect);
    virtual void drawRoundValue(QPainter& painter, const QRectF& rect, double value, double arcLength);
    virtual void calculateInnerRect(const QRectF& rect, double outerSize, QRectF& innerRect,
                                    double& innerRadius);
    virtual void drawInnerBackground(QPainter& painter, const QRectF& innerRect);

    void paintEvent(QPaintEvent* event) override;

private:
    int axisLength() const;
    bool isHorizontal() const;
    void rebuildDataBrushIfNeeded();
    void repaintThrottled();
    void DrawCircleImage(QPainter& painter, QImage& image, const QRect& rect, bool fill, int cap);

    QTKBaseProgressPrivate* d;
};
