#pragma once

#include "QTKWidget.h"

class QLabel;

// The "No data found." view of the preview page and of every category view.
class QScanDataEmptyWgt : public QTKWidget
{
    Q_OBJECT

public:
    explicit QScanDataEmptyWgt(QWidget* parent = nullptr);

    void retranslateUi();
    void resetControlLocation() override;

private:
    QTKWidget* m_icon;
    QLabel* m_text;
};
