#include "QCancelWait.h"

#include "QWaitIndicatorDlg.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

// How long a stop waits for the run to confirm its end.
constexpr int kStopWaitMs = 10000;

} // namespace

void QCancelWait::run(QWidget* page, const QString& name, const std::function<void(QDialog* busy)>& endsWhen)
{
    QWaitIndicatorDlg busy(page);
    busy.setObjectName(name);
    busy.setMessage(QCoreApplication::translate("QCancelWait", "Canceling, please wait..."));
    busy.move(page->mapToGlobal(page->rect().center()) - busy.rect().center());
    endsWhen(&busy);
    QTimer::singleShot(kStopWaitMs, &busy, &QDialog::accept);
    busy.exec();
}
