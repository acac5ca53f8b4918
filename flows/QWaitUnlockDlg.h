#pragma once

#include "QTKStandardDialog.h"

class QLabel;
class QTKWidget;

// Asks the user to unlock the named device; only the close button ends it.
class QWaitUnlockDlg : public QTKStandardDialog
{
    Q_OBJECT
public:
    explicit QWaitUnlockDlg(QWidget* parent = nullptr);

    virtual void setIphoneName(QString name);
    void resetControlLocation() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_message;
    QTKWidget* m_picture;
};
