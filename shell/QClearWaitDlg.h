#pragma once

#include "QTKDialog.h"

class QProgressIndicator;

// The spinner shown while the exit clean-up deletes the temporary folders.
// It cannot be moved, resized or closed by the user; it closes itself once
// the clean-up thread has deleted every queued folder.
class QClearWaitDlg : public QTKDialog
{
    Q_OBJECT

public:
    explicit QClearWaitDlg(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QProgressIndicator* m_indicator;
    int m_pollTimer = 0;
};
