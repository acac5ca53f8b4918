#pragma once

class QString;
class QWidget;

// The gallery pages of the flows' frame: a function page with its function
// bar, a progress page part-way through, and the flows' small dialogs.
QWidget* createFunctionPage();
QWidget* createProgressPage();
QWidget* createFlowDialog(const QString& name);
