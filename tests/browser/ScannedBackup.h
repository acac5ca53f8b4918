#pragma once

// A WhatsApp backup written by the backup writer and scanned by the real scan
// manager, as the browser's fixtures make theirs.

#include "ChatStorageBuilder.h"
#include "QEngineDefine.h"

#include <QString>

#include <functional>
#include <map>
#include <string>

class QScanManager;

namespace ScannedBackup {

// media: relative path under "Message/" to the file's bytes. False with a
// reason when the backup could not be written or its scan did not finish.
bool writeAndScan(QScanManager& scan, const QString& folder,
                  const std::function<void(ravel::fixtures::ChatStorageBuilder&)>& fill,
                  const std::map<std::string, std::string>& media, QString& error);

// Scans the backup in folder for the app's chats, every category in full; false
// with a reason when the scan did not start or finish.
bool scanFor(QScanManager& scan, Wat_Ui::RecoveryAppType app, const QString& folder, QString& error);

// A chat "Stickers" of two stickers a minute apart: Media/s/still.webp with
// the bytes still, then Media/s/moving.webp with the bytes moving; a minute
// later the bytes moving again as a photo, Media/p/waving.webp.
bool writeAndScanStickers(QScanManager& scan, const QString& folder, const std::string& still,
                          const std::string& moving, QString& error);

} // namespace ScannedBackup
