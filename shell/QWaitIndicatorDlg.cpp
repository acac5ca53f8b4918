/*
 * Builds a frameless, fixed-size busy dialog whose spinner starts at construction, and lays the
 * message label out under the spinner whenever the text changes. Escape, Return, Enter and double
 * clicks are kept from QTKDialog, so the dialog's owner decides when it ends.
 */
#include "QWaitIndicatorDlg.h"

#include "QInitCtrlStyle.h"
#include "QProgressIndicator.h"
#include "QTKProjectPath.h"

#include <QKeyEvent>
#include <QLabel>

// The plain dialog is 186 high with the grid background; QWaitIndicatorDlgEx passes its own height
// and background.
QWaitIndicatorDlg::QWaitIndicatorDlg(QWidget* parent)
    : QWaitIndicatorDlg(parent, 186, true)
{
}

QWaitIndicatorDlg::QWaitIndicatorDlg(QWidget* parent, int height, bool gridBackground)
    : QTKDialog(parent), m_indicator(new QProgressIndicator(this)), m_message(new QLabel(this))
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setMoveTopHeight(0);
    setStretchPolicy(StretchNone);
    setBackgroundImage(QTKProjectPath::getResourcePath("/image/common/bg_2.png"), gridBackground);
    setFixedSize(316, height);
    QInitCtrlStyle::InitLabel(m_message, 14, false);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    QInitCtrlStyle::InitTKIndicator(m_indicator);
    m_indicator->startAnimation();
}

void QWaitIndicatorDlg::setMessage(QString text)
{
    m_message->setText(text);
    m_message->adjustSize();
    resetControlLocation();
}

void QWaitIndicatorDlg::resetControlLocation()
{
    QTKDialog::resetControlLocation();
    m_indicator->move((width() - m_indicator->width()) / 2, 48);
    // The label fills the rest of the dialog: in the 316 by 186 dialog it runs from x 28 to 287
    // and down to y 165, starting 8 below the spinner.
    m_message->setGeometry(QRect(QPoint(28, m_indicator->geometry().bottom() + 8), QPoint(width() - 29, height() - 21)));
}

bool QWaitIndicatorDlg::isDialogEndKey(int key)
{
    return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
}

void QWaitIndicatorDlg::keyPressEvent(QKeyEvent* event)
{
    if (isDialogEndKey(event->key()))
        return;
    QTKDialog::keyPressEvent(event);
}

void QWaitIndicatorDlg::mouseDoubleClickEvent(QMouseEvent*)
{
}
