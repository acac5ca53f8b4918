/*
 * Builds the Back up function's gallery pages by name, returning each widget without a parent and
 * nullptr for unknown names. All pages except the two password dialogs are attached to the gallery
 * app before their device name, progress or failure message is set. Each failure page calls
 * resetControlLocation after its message is in place.
 */
#include "BackupGallery.h"

#include "GalleryApp.h"
#include "QBackupFailWgt.h"
#include "QBackupInitWgt.h"
#include "QBackupProgressWgt.h"
#include "QBackupSuccessWgt.h"
#include "QCheckPasswordDlg.h"
#include "QNoSpaceText.h"
#include "QPasswordEdit.h"

#include <QCoreApplication>
#include <QLatin1String>
#include <QString>

namespace {

const QSize kPageSize(1000, 640);
const QString kDeviceName = QStringLiteral("Mara's iPhone(iPhone 14 Pro)");

} // namespace

QWidget* createBackupPage(const QString& name)
{
    if (name == QLatin1String("backup-password")) {
        auto* dialog = new QCheckPasswordDlg;
        dialog->setDeviceName(kDeviceName);
        return dialog;
    }
    if (name == QLatin1String("backup-password-wrong")) {
        // Check mode after a failure is reached by typing a password and then reporting the check
        // as failed with checkPasswordFinish(false).
        auto* dialog = new QCheckPasswordDlg(QStringLiteral("/nonexistent"), false);
        dialog->setDeviceName(QStringLiteral("Mara's iPhone 2024-03-09"));
        dialog->passwordEdit()->setText(QStringLiteral("harbour"));
        dialog->checkPasswordFinish(false);
        return dialog;
    }
    if (name == QLatin1String("backup-start")) {
        auto* page = attachedToGalleryApp(new QBackupInitWgt);
        // This page is 89 pixels narrower than the others: 1000 - 89 = 911 wide by 640 high.
        page->resize(kPageSize.width() - 89, kPageSize.height());
        return page;
    }
    if (name == QLatin1String("backup-progress")) {
        auto* page = attachedToGalleryApp(new QBackupProgressWgt);
        page->setShowDeviceName(kDeviceName, QString());
        page->setProgress(37.5f);
        return page;
    }
    if (name == QLatin1String("backup-success")) {
        auto* page = attachedToGalleryApp(new QBackupSuccessWgt);
        page->setShowDeviceName(kDeviceName, QString());
        return page;
    }
    if (name == QLatin1String("backup-fail")) {
        auto* page = attachedToGalleryApp(new QBackupFailWgt);
        page->setMainIssues(QStringLiteral("Please reconnect the device and try again."));
        page->resetControlLocation();
        return page;
    }
    if (name == QLatin1String("backup-fail-no-chats")) {
        auto* page = attachedToGalleryApp(new QBackupFailWgt);
        // Translated in the QBackupStartWgt context, with the app name filling %1.
        page->setMainIssues(QCoreApplication::translate("QBackupStartWgt", "No %1 chats were found on the device.")
                                .arg(QStringLiteral("WhatsApp")));
        page->resetControlLocation();
        return page;
    }
    if (name == QLatin1String("backup-fail-disk-full")) {
        auto* page = attachedToGalleryApp(new QBackupFailWgt);
        // The no-space message is built from the path of the backup folder being written.
        page->setMainIssues(QNoSpaceText::issue(QStringLiteral("/home/mara/Backups/WhatsApp/2024-03-09 18-42-07")));
        page->resetControlLocation();
        return page;
    }
    return nullptr;
}
