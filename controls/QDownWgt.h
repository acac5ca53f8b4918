#pragma once

#include "QTKDialog.h"

// A small frameless pop-up (a volume slider, a list) that hides itself, and
// says so, as soon as another window becomes active.
class QDownWgt : public QTKDialog
{
    Q_OBJECT

public:
    explicit QDownWgt(QWidget* parent = nullptr);

    bool isPopupDlg() const { return m_popup; }
    void setIsPopupDlg(bool popup) { m_popup = popup; }

signals:
    void emitFocusOut();

protected:
    QDownWgt(QWidget* parent, dlgType kind);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_popup = false;
    bool m_hiding = false;
};
