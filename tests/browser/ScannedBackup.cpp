#include "ScannedBackup.h"

#include "QScanManager.h"
#include "WhatsAppBackupWriter.h"

#include <QSignalSpy>

namespace ScannedBackup {

bool writeAndScan(QScanManager& scan, const QString& folder,
                  const std::function<void(ravel::fixtures::ChatStorageBuilder&)>& fill,
                  const std::map<std::string, std::string>& media, QString& error)
{
    std::string reason;
    if (!WhatsAppBackupWriter::write(folder.toStdString(), fill, media, nullptr, reason)) {
        error = QString::fromStdString(reason);
        return false;
    }
    QSignalSpy done(&scan, &QScanManager::emitScanFinish);
    if (!scan.startScan(Wat_Ui::WhatsApp, folder, QString(), QString(), Wat_Ui::Recovery_All, true)) {
        error = "the scan did not start";
        return false;
    }
    if (!done.wait(30000) && done.isEmpty()) {
        error = "the scan did not finish";
        return false;
    }
    return true;
}

} // namespace ScannedBackup
