#pragma once

class QWidget;

// The gallery pages of the flows' frame: a function page with its function
// bar, and a progress page part-way through.
QWidget* createFunctionPage();
QWidget* createProgressPage();
