#pragma once

#include "QTKDialog.h"

class QLabel;
class QProgressIndicator;

// A busy dialog: a spinning indicator over a message. It cannot be closed or
// accepted from the keyboard; its owner closes it when the work has ended.
class QWaitIndicatorDlg : public QTKDialog
{
    Q_OBJECT
public:
    explicit QWaitIndicatorDlg(QWidget* parent = nullptr);

    void setMessage(QString text);
    void resetControlLocation() override;

    // Escape, Return and Enter would end a dialog that must stay.
    static bool isDialogEndKey(int key);

protected:
    QWaitIndicatorDlg(QWidget* parent, int height, bool gridBackground);
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    QProgressIndicator* indicator() const { return m_indicator; }
    QLabel* messageLabel() const { return m_message; }

private:
    QProgressIndicator* m_indicator;
    QLabel* m_message;
};
