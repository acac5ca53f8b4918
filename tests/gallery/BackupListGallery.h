#pragma once

class QString;
class QWidget;

// The gallery pages of the backup browser: "backup-list" (three backups, one
// encrypted, one being renamed) and "backup-list-empty". Null for other names.
QWidget* createBackupListPage(const QString& name);
