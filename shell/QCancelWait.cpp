/*
 * Centres a modal wait dialog on the page and blocks in exec until accept comes, either from the
 * run's end wired in endsWhen or from the single-shot fallback after 10 s. The dialog and the
 * timer live on the stack, so both exist exactly until run returns.
 */
#include "QCancelWait.h"

#include "QWaitIndicatorDlg.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

// How long a stop waits for the run to confirm its end.
constexpr int kStopWaitMs = 10000;

} // namespace

void QCancelWait::run(QWidget* page, const QString& name, const Setup& endsWhen)
{
    QWaitIndicatorDlg busy(page);
    busy.setObjectName(name);
    busy.setMessage(QCoreApplication::translate("QCancelWait", "Canceling, please wait..."));
    busy.move(page->mapToGlobal(page->rect().center()) - busy.rect().center());
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, &busy, &QDialog::accept);
    endsWhen(&busy, &fallback);
    fallback.start(kStopWaitMs);
    busy.exec();
}
