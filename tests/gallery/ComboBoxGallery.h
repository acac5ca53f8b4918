#pragma once

class QWidget;

// The gallery page of the drop-down list: closed in its states, and open.
QWidget* createComboBoxPage();
