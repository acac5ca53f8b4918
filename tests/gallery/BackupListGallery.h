#pragma once

#include <vector>

class IBaseChunk;
class QString;
class QWidget;

// Three made-up backup records, the second encrypted; they live as long as the gallery.
std::vector<IBaseChunk*>* galleryBackupRecords(bool filled);

// The gallery pages of the backup browser: "backup-list" (three backups, one
// encrypted, one being renamed) and "backup-list-empty". Null for other names.
QWidget* createBackupListPage(const QString& name);
