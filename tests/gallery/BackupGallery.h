#pragma once

class QString;
class QWidget;

// The gallery pages of the Back up function: "backup-start" (no device),
// "backup-password" (prompt mode),
// "backup-password-wrong" (check mode after a wrong password),
// "backup-progress", "backup-success" and "backup-fail". Null for other names.
QWidget* createBackupPage(const QString& name);
