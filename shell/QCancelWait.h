#pragma once

#include <functional>

class QString;
class QTimer;
class QWaitIndicatorDlg;
class QWidget;

// Holds the user on "Canceling, please wait..." over a page while the run the
// user stopped ends: endsWhen connects the run's end to the dialog's accept(),
// and the dialog closes by itself after 10 s should that end never come. A run
// that can no longer be stopped may change the message and stop that fallback,
// so that the page shown next is the run's own end.
class QCancelWait
{
public:
    using Setup = std::function<void(QWaitIndicatorDlg* busy, QTimer* fallback)>;

    static void run(QWidget* page, const QString& name, const Setup& endsWhen);
};
