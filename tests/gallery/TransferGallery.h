#pragma once

class QString;
class QWidget;

// The gallery pages of the Transfer function: the flow on its start page over
// the iPhones of the device lab (PARLOWE_DEVICE_LAB, e.g. the demo lab), the
// progress page part-way through and the result pages.
QWidget* createTransferPage(const QString& name);
