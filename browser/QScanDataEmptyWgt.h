#pragma once

#include "QTKWidget.h"

class QLabel;

// The "No data found." view of the preview page and of every category view;
// the preview shows in it, in place of that, why a backup could not be read.
class QScanDataEmptyWgt : public QTKWidget
{
    Q_OBJECT

public:
    explicit QScanDataEmptyWgt(QWidget* parent = nullptr);

    void retranslateUi();
    // The failure shown in place of "No data found."; empty: none.
    void showFailure(const QString& text, Qt::TextFormat format = Qt::PlainText);
    // While data is still awaited the view stays blank: "No data found." would be premature.
    void setWaiting(bool waiting);
    void resetControlLocation() override;

private:
    QTKWidget* m_icon;
    QLabel* m_text;
    QString m_failure;
    Qt::TextFormat m_format = Qt::PlainText;
};
