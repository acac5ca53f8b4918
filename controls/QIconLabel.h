#pragma once

#include "QTKWidget.h"

#include <QString>

class QLabel;

// A label with a small icon in front of it, fitted to both by adjustSize().
class QIconLabel : public QTKWidget
{
    Q_OBJECT

public:
    explicit QIconLabel(QWidget* parent = nullptr);

    QLabel* label() const { return m_label; }
    // The widget keeps its size until adjustSize().
    void setText(QString text);
    void setTextIcon(QString path);
    void adjustSize();

    void resetControlLocation() override;

private:
    QLabel* m_label;
    int m_iconWidth = 0;
    int m_iconHeight = 0;
};
