#pragma once

class QString;
class QWidget;

// The gallery pages of the Back up function: "backup-start" (no device),
// "backup-password" (prompt mode),
// "backup-password-wrong" (check mode after a wrong password),
// "backup-progress", "backup-success", "backup-fail", "backup-fail-no-chats"
// (a backup that held no chats of the app) and "backup-fail-disk-full" (the
// computer's disk filled up). Null for other names.
QWidget* createBackupPage(const QString& name);
