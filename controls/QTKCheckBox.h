#pragma once

#include "QTKBaseBoxDraw.h"

#include <QCheckBox>

// The check box of the program, painted from pictures once they are set (and by
// Qt until then). A click anywhere on it, picture or text, toggles it.
class QTKCheckBox : public QCheckBox, public QTKBaseBoxDraw
{
    Q_OBJECT

public:
    explicit QTKCheckBox(QWidget* parent = nullptr);

    void setCheckImage(const QString& checked, const QString& unchecked, const QString& partial,
                       bool hasDisabledCell);
    void setCheckImage(QImage* checked, QImage* unchecked, QImage* partial, bool hasDisabledCell, bool copy);

    void adjustSize();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};
