#pragma once

#include "QTKMessageBoxEx.h"

class QLabel;

// A message box whose message is rich text (links, emphasised names); the box
// sizes itself for the plain text and a label shows the rich one.
class QTextMessageBox : public QTKMessageBoxEx
{
    Q_OBJECT
public:
    explicit QTextMessageBox(QWidget* parent = nullptr);

    void setShowMessage(QString text, QString title, QTKMessageBox::Icon icon,
                        QFlags<QTKMessageBox::ButtonStyle> style);
    QLabel* messageLabel() const { return m_label; }

protected:
    void drawMessage(QPainter* painter) override;
    void resetControlLocation() override;

private:
    QLabel* m_label;
};
