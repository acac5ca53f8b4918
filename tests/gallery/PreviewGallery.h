#pragma once

#include <QString>

class QWidget;

// The gallery pages of the backup preview over a small backup written and
// scanned here: "preview" in export mode with Messages shown,
// "preview-restore" in restore mode; null for other names.
QWidget* createPreviewPage(const QString& page);

// A plain backup of four WhatsApp chats with a photo each; false when it could not be written.
bool writeGalleryBackup(const QString& folder);
