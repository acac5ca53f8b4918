#pragma once

class QString;
class QWidget;

// The gallery pages of the Export function: "export-start" (WhatsApp),
// "export-start-line" (LINE),
// "export-progress", "export-success", "export-fail" and
// "export-fail-<reason>" (no-space, backup-gone, not-written, not-copied, damaged). Null for other names.
QWidget* createExportPage(const QString& name);
