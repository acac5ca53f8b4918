/*
 * Shows a frameless, translucent spinner dialog and polls the clean-up worker on a coarse timer.
 * Each tick asks the worker to finish once its queue is empty, and closes the dialog when no
 * deletion thread is left running.
 */
#include "QClearWaitDlg.h"

#include "QClearDirListThread.h"
#include "QInitCtrlStyle.h"
#include "QProgressIndicator.h"
#include "QTKProjectPath.h"

#include <QKeyEvent>
#include <QTimerEvent>

namespace {

constexpr int kPollMilliseconds = 100;
constexpr int kGridCorner = 10;

} // namespace

QClearWaitDlg::QClearWaitDlg(QWidget* parent)
    : QTKDialog(parent, DrawResizable), m_indicator(new QProgressIndicator(this))
{
    setObjectName(QStringLiteral("QClearWaitDlg"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setMoveTopHeight(0);
    setStretchWidth(0);
    setStretchPolicy(StretchNone);
    setBackgroundImage(QTKProjectPath::getResourcePath(QStringLiteral("/image/common/bg_wait.png")), true);
    const rectSize corner{kGridCorner, kGridCorner};
    setGridViewInfo(corner, corner, corner, corner);
    QInitCtrlStyle::InitTKIndicator2(m_indicator);
    m_indicator->startAnimation();
    // The id is kept so timerEvent can tell this timer apart; it is zeroed once killed.
    m_pollTimer = startTimer(kPollMilliseconds, Qt::CoarseTimer);
}

void QClearWaitDlg::showEvent(QShowEvent* event)
{
    QTKDialog::showEvent(event);
    // Centred after the base class has handled the show.
    m_indicator->move(width() / 2 - m_indicator->width() / 2, height() / 2 - m_indicator->height() / 2);
}

void QClearWaitDlg::timerEvent(QTimerEvent* event)
{
    // Ignores other timers and any tick left after the timer was killed.
    if (event->timerId() != m_pollTimer || m_pollTimer == 0)
        return;
    QClearDirListThread* worker = QClearDirListThread::getClearObject();
    // Repeated every tick because the stop is set only when the queue is already empty.
    worker->canFinishThread();
    if (!worker->getIsComplete())
        return;
    killTimer(m_pollTimer);
    m_pollTimer = 0;
    close();
}

void QClearWaitDlg::keyPressEvent(QKeyEvent* event)
{
    // Escape would end the wait before the folders are gone.
    if (event->key() == Qt::Key_Escape)
        return;
    QTKDialog::keyPressEvent(event);
}
