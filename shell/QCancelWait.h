#pragma once

#include <functional>

class QDialog;
class QString;
class QWidget;

// Holds the user on "Canceling, please wait..." over a page while the run the
// user stopped ends: endsWhen connects the run's end to the dialog's accept(),
// and the dialog closes by itself after 10 s should that end never come.
class QCancelWait
{
public:
    static void run(QWidget* page, const QString& name, const std::function<void(QDialog* busy)>& endsWhen);
};
