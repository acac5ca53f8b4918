/*
 * Adds a centred Cancel button that only emits emitBtnCancel, and lays out the spinner, message
 * and button itself instead of using QWaitIndicatorDlg's layout.
 */
#include "QWaitIndicatorDlgEx.h"

#include "QInitCtrlStyle.h"
#include "QProgressIndicator.h"
#include "QTKBaseButton.h"

#include <QLabel>

QWaitIndicatorDlgEx::QWaitIndicatorDlgEx(QWidget* parent)
    : QWaitIndicatorDlg(parent, 205, false), m_btnCancel(new QTKBaseButton(this))
{
    QInitCtrlStyle::InitLightButton(m_btnCancel);
    connect(m_btnCancel, &QPushButton::clicked, this, &QWaitIndicatorDlgEx::emitBtnCancel);
    retranslateUi();
}

void QWaitIndicatorDlgEx::retranslateUi()
{
    QInitCtrlStyle::InitButtonWidth(m_btnCancel, tr("Cancel"), 100, 8);
    resetControlLocation();
}

void QWaitIndicatorDlgEx::resetControlLocation()
{
    // QTKDialog's version is called directly, skipping QWaitIndicatorDlg's, so the spinner sits at
    // 45 and the label is placed only here, between the spinner and the button.
    QTKDialog::resetControlLocation();
    indicator()->move((width() - indicator()->width()) / 2, 45);
    if (!m_btnCancel)
        return;
    m_btnCancel->move((width() - m_btnCancel->width()) / 2, height() - m_btnCancel->height() - 37);
    // Room for two lines of a long message ("Annulation en cours, veuillez patienter...").
    messageLabel()->setGeometry(
        QRect(QPoint(28, indicator()->geometry().bottom() + 2), QPoint(width() - 29, m_btnCancel->y() - 5)));
}
