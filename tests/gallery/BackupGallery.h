#pragma once

class QString;
class QWidget;

// The gallery pages of the Back up function: "backup-start" (no device),
// "backup-password" (prompt mode),
// "backup-password-wrong" (check mode after a wrong password),
// "backup-progress", "backup-success", "backup-fail" and "backup-fail-no-chats"
// (a backup that held no chats of the app). Null for other names.
QWidget* createBackupPage(const QString& name);
