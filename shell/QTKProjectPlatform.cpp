/*
 * Derives a machine identifier that stays the same across runs, and forwards update checks and the
 * auto-check setting to the shared updater instance.
 */
#include "QTKProjectPlatform.h"

#include "SUUpdater.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QSysInfo>

namespace {

// Tries /etc/machine-id first, when it is readable and not empty after trimming. Next comes Qt's
// machine unique id, and last the host name.
QByteArray systemMachineId()
{
    QFile file(QStringLiteral("/etc/machine-id"));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray id = file.readAll().trimmed();
        if (!id.isEmpty())
            return id;
    }
    const QByteArray id = QSysInfo::machineUniqueId();
    return id.isEmpty() ? QSysInfo::machineHostName().toUtf8() : id;
}

} // namespace

// HMAC-SHA256 gives 32 bytes, which is 64 hex characters. The first 32 characters, 128 bits, are
// kept, so the result is always 32 characters long.
QByteArray QTKProjectPlatform::machineIdentifier()
{
    // Keyed by the product, so other programs hashing the same id get another text.
    return QMessageAuthenticationCode::hash(systemMachineId(), QByteArrayLiteral("Corvane Parlowe"),
                                            QCryptographicHash::Sha256)
        .toHex()
        .left(32);
}

void QTKProjectPlatform::checkForUpdate()
{
    SUUpdater::sharedUpdater()->checkForUpdates();
}

void QTKProjectPlatform::setAutoCheckUpdate(bool on)
{
    SUUpdater::sharedUpdater()->setAutomaticallyChecksForUpdates(on);
}

bool QTKProjectPlatform::autoCheckUpdate()
{
    return SUUpdater::sharedUpdater()->automaticallyChecksForUpdates();
}
