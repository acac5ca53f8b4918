#pragma once

#include "QTKStandardDialog.h"

#include <QMargins>

// The fixed-size frame of the device prompts and help: the project dialog
// background, title buttons whose close button closes it, no logo, and one
// page inset by the given margins.
class QDevicePromptDlg : public QTKStandardDialog
{
    Q_OBJECT

public:
    enum TitleButtons {
        CloseOnly,
        CloseMinMax,   // minimise and maximise shown, disabled
    };

    QDevicePromptDlg(QWidget* parent, QSize size, TitleButtons buttons);

    void resetControlLocation() override;

protected:
    void setPage(QWidget* page, QMargins inset);

private:
    QWidget* m_page = nullptr;
    QMargins m_pageInset;
};
