#pragma once

#include <QHeaderView>
#include <QList>
#include <QPixmap>

class QTKCheckBox;

// The horizontal header of the program's tables: sections drawn from pictures,
// a tri-state box in one section that checks or unchecks every row, and
// sorting that can be switched off per column.
class QCheckHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit QCheckHeaderView(Qt::Orientation orientation, QWidget* parent = nullptr);

    void setCheckState(Qt::CheckState state);
    Qt::CheckState getCheckState() const;
    void setTristate(bool on);
    bool isTristate() const;
    // The box's place inside its section; a y of -1 centres it vertically.
    void setCheckPos(int x, int y);
    void setCheckVisable(bool visible);
    bool getCheckVisable() const;
    void setCheckboxEnable(bool enable);
    bool checkboxEnable() const;
    void setCheckInColumn(int column);
    void setCheckImage(const QString& checked, const QString& unchecked, const QString& partial);

    void setSortEnable(int column, bool enable);
    bool sortEnable(int column) const;

    // Each frees the old picture; false when the file gives no picture. The
    // background also fixes the header's height to the picture's.
    bool setBackgroundImage(const QString& path);
    bool setSlipImage(const QString& path);
    bool setSelBackgroundImage(const QString& path);
    // The up arrow from the file, the down arrow its mirror image.
    bool setOrderFlagsImage(const QString& path);
    QPixmap getOrderFlagsUpImg() const;
    QPixmap getOrderFlagsDownImg() const;
    void setOrderRightWidth(int width);

    void setTextColor(const QColor& color);
    QColor getTextColor() const;

    QTKCheckBox* checkBox() const { return m_checkBox; }

public slots:
    void OnClickCheckBox();
    // 0, 1 or 2 as the models report their rows' aggregate state.
    void OnStateChanged(int state);

signals:
    void checkChange(bool checked);

protected:
    virtual void drawBackground(QPainter* painter, const QRect& rect, int section) const;
    virtual void drawText(QPainter* painter, const QRect& rect, int section) const;
    virtual void drawOrder(QPainter* painter, const QRect& rect, int section) const;

    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

    QString sectionTitle(int section) const;

private:
    void repaintSection(int section);
    static bool loadPicture(QPixmap& target, const QString& path);

    QPixmap m_background;
    QPixmap m_slip;
    QPixmap m_pressedBackground;
    QPixmap m_orderUp;
    QPixmap m_orderDown;
    QColor m_textColor{0, 0, 0};
    QTKCheckBox* m_checkBox;
    int m_checkX = 5;
    int m_checkY = -1;
    int m_checkColumn = 0;
    int m_pressedSection = -1;
    QList<int> m_sortDisabledColumns;
    int m_orderRightWidth = 3;
};
