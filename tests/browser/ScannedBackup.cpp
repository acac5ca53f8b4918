/*
 * Writes a fixture backup into a folder and runs the real scan manager over it, blocking until the
 * scan reports its end. writeAndScan writes first and scans only when the writer succeeded.
 * writeAndScanStickers builds its own chat and media map and goes through writeAndScan. Every
 * failure returns false, with its reason in the error out-parameter.
 */
#include "ScannedBackup.h"

#include "EventWait.h"
#include "QScanManager.h"
#include "WhatsAppBackupWriter.h"

#include <QSignalSpy>

namespace ScannedBackup {

bool writeAndScan(QScanManager& scan, const QString& folder,
                  const std::function<void(ravel::fixtures::ChatStorageBuilder&)>& fill,
                  const std::map<std::string, std::string>& media, QString& error)
{
    // The writer reports failure as a std::string, which is copied into the Qt error text below.
    std::string reason;
    if (!WhatsAppBackupWriter::write(folder.toStdString(), fill, media, nullptr, reason)) {
        error = QString::fromStdString(reason);
        return false;
    }
    return scanFor(scan, Wat_Ui::WhatsApp, folder, error);
}

bool scanFor(QScanManager& scan, Wat_Ui::RecoveryAppType app, const QString& folder, QString& error)
{
    // The spy is attached before startScan, so a finish signal emitted during the start call
    // itself is still caught.
    QSignalSpy done(&scan, &QScanManager::emitScanFinish);
    if (!scan.startScan(app, folder, QString(), QString(), Wat_Ui::Recovery_All, true)) {
        error = "the scan did not start";
        return false;
    }
    // wait returns false on timeout, but the finish may already have been caught before waiting
    // began; only a timeout with an empty spy counts as a failure.
    if (!done.wait(EventWait::kDeadlineMs) && done.isEmpty()) {
        error = "the scan did not finish";
        return false;
    }
    return true;
}

bool writeAndScanStickers(QScanManager& scan, const QString& folder, const std::string& still,
                          const std::string& moving, QString& error)
{
    const std::map<std::string, std::string> files
        = {{"Media/s/still.webp", still}, {"Media/s/moving.webp", moving}, {"Media/p/waving.webp", moving}};
    const auto fill = [](ravel::fixtures::ChatStorageBuilder& db) {
        const auto chat = db.addChat("4915100000001@s.whatsapp.net", "Stickers");
        // Pre-incremented, so the three messages fall on minutes 1, 2 and 3 of the same hour.
        int minute = 0;
        // Two stickers, then the moving one sent as a photo.
        for (const auto& [name, type] : {std::pair("Media/s/still.webp", 15), std::pair("Media/s/moving.webp", 15),
                                         std::pair("Media/p/waving.webp", 1)}) {
            ravel::fixtures::ChatStorageBuilder::Message sticker;
            sticker.date = ravel::fixtures::ChatStorageBuilder::appleTime(2024, 3, 5, 9, ++minute);
            sticker.type = type;
            sticker.mediaPath = name;
            db.addMessage(chat, sticker);
        }
    };
    return writeAndScan(scan, folder, fill, files, error);
}

} // namespace ScannedBackup
