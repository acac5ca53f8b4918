#pragma once

class QString;
class QWidget;

// The gallery pages of the Restore function and of the Export flow:
// "restore-list" (the flow on its backup list), "restore-start" (the start page
// over the first iPhone of the device lab, e.g. PARLOWE_DEVICE_LAB=build/demo-lab),
// "restore-progress-60", "restore-success", "restore-fail" and
// "export-start-from-preview" (the export's start page after two chats and a
// photo were ticked in the preview). Null for other names.
QWidget* createBackupFileFlowPage(const QString& name);
