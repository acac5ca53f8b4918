#pragma once

#include "QTKWidget.h"

#include <QVariant>

class QLabel;
class QTKCheckBox;

// A check box, an icon and a label in a row: one entry of a list of data
// categories. Clicks on the box are passed on as emitClicked.
class QIconCheckBox : public QTKWidget
{
    Q_OBJECT

public:
    explicit QIconCheckBox(QWidget* parent = nullptr);

    void setFontSize(int pixelSize);
    void setIcon(const QString& path);
    void setText(const QString& text);
    // The whole text, the box widened to hold it as drawn, never narrower than minimumWidth.
    void fitText(const QString& text, int minimumWidth);
    void setChecked(bool checked);
    bool isChecked() const;
    void setCheckable(bool checkable);
    Qt::CheckState checkState() const;
    void setCheckState(Qt::CheckState state);
    void setUserVariant(const QVariant& value);
    QVariant getUserVariant() const;

    QTKCheckBox* checkBox() const;
    QLabel* label() const;
    QTKWidget* iconWidget() const;

    void resetControlLocation() override;

signals:
    void emitClicked(bool checked);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTKCheckBox* m_checkBox = nullptr;
    QLabel* m_label = nullptr;
    QTKWidget* m_icon = nullptr;
    QVariant m_userValue;
    // The narrowest the box is when fitted to its text; 0 when not fitted.
    int m_fitWidth = 0;
};
