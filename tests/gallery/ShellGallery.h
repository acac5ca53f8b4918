#pragma once

#include <QString>

#include <functional>

class QWidget;

// The gallery pages of the main window's menu and dialogs, shown over the
// program's own main window in the language of code: "mainmenu" (the Help
// menu open), "preferences" and "about". Runs the page and returns the exit
// code, or -1 for other names. With a writer the page is handed to it once
// shown, and the program ends.
int runShellGallery(const QString& name, const QString& code, const std::function<bool(QWidget&)>& writer);
