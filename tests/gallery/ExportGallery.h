#pragma once

class QString;
class QWidget;

// The gallery pages of the Export function: "export-start" (WhatsApp),
// "export-start-line" (LINE),
// "export-progress", "export-success" and "export-fail". Null for other names.
QWidget* createExportPage(const QString& name);
