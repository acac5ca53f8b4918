#pragma once

#include "QTKWidget.h"

#include <QList>
#include <QMargins>

class QLabel;
class QOperateWgt;

// The titled panel that holds a page's row of steps: a bold title, an
// optional centred note under it, and a rounded light area inset by margins.
// Pages place the steps inside the area themselves (placeStepsInRow).
class QBaseDeviceStepWgt : public QTKWidget
{
    Q_OBJECT

public:
    explicit QBaseDeviceStepWgt(QWidget* parent = nullptr);

    virtual void retranslateUi();
    virtual void setTitleText(QString text);
    virtual void setNoteText(QString text);
    void resetControlLocation() override;

    void setRectAreaMg(QMargins margins);
    QMargins rectAreaMg() const { return m_areaMargins; }
    void setShowAreaBg(bool show);
    bool showAreaBg() const { return m_showAreaBg; }

    QLabel* titleLabel() const { return m_title; }
    QLabel* noteLabel() const { return m_note; }

    // A new step on the panel with the given ground, picture, picture
    // placement and text band, shown.
    QOperateWgt* addStep(const QColor& ground, const QString& picture, const QRect& logoRect, int textBand);
    // Lays steps side by side in the area: the first at x = left, each next
    // gap pixels after the one before, all width wide and as tall as the area.
    void placeStepsInRow(const QList<QOperateWgt*>& steps, int left, int width, int gap) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QLabel* m_note = nullptr;
    QMargins m_areaMargins{65, 60, 65, 0};
    bool m_showAreaBg = true;
};
