#pragma once

#include <QString>

class QDateTime;

// Names of the chat apps and data categories, and the work folder of a decrypted backup.

// The display name of one app bit (1 WhatsApp, 2 WhatsApp Business, 4 Kik,
// 8 LINE, 16 Viber); empty for anything else. Never translated.
QString appTypeName(int appType);

// The name of one category bit (1 Messages ... 512 Message Attachments): the
// plain English text when untranslated is set, else its translation; empty
// for anything else.
QString categoryName(int category, bool untranslated);

// Below the application-data folder: "/Temp/decrypt", holding the decrypted
// backups, and "/Temp/caches", holding the chats and media of previews. Only
// build the paths.
QString decryptRootFolder();
QString previewCacheRootFolder();

// Where a backup of that device is decrypted: the decrypt root folder, "/",
// the app name, "/" and the MD5 of the UDID followed by the
// two numbers in decimal. The same backup always maps to the same folder.
// Only builds the path.
QString decryptWorkFolder(int appType, const QString& udid, qint64 first, qint64 second);

// The dated folder a backup run writes its backup into, below
// "<backup path>/<app name>": the run's time as "yyyy-MM-dd hh-mm-ss".
QString backupRunFolderName(const QDateTime& time);
// Whether a folder name is one that backupRunFolderName makes.
bool isBackupRunFolderName(const QString& name);
