/*
 * Builds the Export flow's gallery pages by name. Each is a real page widget filled with sample
 * data and attached to an app choice, so it draws as that flow would. The three start pages share
 * startPage: it installs a project setting when none is current, gives the page a backup name,
 * folder and file info, then refreshes its path and texts. The progress, success and fail pages
 * attach to the default gallery app, and a name-to-failure map selects each fail reason. Any other
 * name yields null.
 */
#include "ExportGallery.h"

#include "GalleryApp.h"
#include "QExportFailWgt.h"
#include "QExportInitWgt.h"
#include "QExportProgressWgt.h"
#include "QExportSuccessWgt.h"
#include "QIconCheckBox.h"
#include "QProjectSetting.h"
#include "QTKProjectSetting.h"

#include <QLatin1String>
#include <QMap>
#include <QString>

namespace {

// LINE, told to the start page that shows its categories.
AppChoice& lineApp()
{
    // A function-local static is built on the first call only, so every LINE start page attaches
    // to this same choice.
    static AppChoice line(8);
    return line;
}

QExportInitWgt* startPage(int app)
{
    // A setting is installed only when none is current, so one already set up is kept and a second
    // start page does not replace it.
    if (!QProjectSetting::current()) {
        // The gallery runs without the main window's settings; the page shows this folder.
        auto* setting = new QProjectSetting;
        setting->m_exportOutPath = QStringLiteral("/home/mara/Documents/Corvane Parlowe/export");
        QTKProjectSetting::projectInstance()->setProDataConfig(setting);
    }
    // Only the value 8 selects lineApp(), which is built with that same value; 1 and every other
    // value attach the page to galleryApp().
    auto* page = attachedToGalleryApp(new QExportInitWgt, app == 8 ? lineApp() : galleryApp());
    page->setBackupFile(QStringLiteral("Mara's iPhone"), QStringLiteral("/backups/mara"), QString());
    page->setBackupFileInfo(QStringLiteral("00008110"), 1710000000, 734003200ULL);
    // Runs after the setting and the backup are both in place, then the texts are retranslated
    // last.
    page->refreshExportPath();
    page->retranslateUi();
    return page;
}

} // namespace

QWidget* createExportPage(const QString& name)
{
    // As the program first shows it, every category ticked; then with one unticked.
    if (name == QLatin1String("export-start-all"))
        return startPage(1);
    if (name == QLatin1String("export-start")) {
        QExportInitWgt* page = startPage(1);
        // setChecked only changes the box's state; emitClicked then sends the click on as a user's
        // click would, so whatever listens for clicks sees the untick too.
        page->categoryBox(Wat_Ui::Classify_Stickers)->setChecked(false);
        page->categoryBox(Wat_Ui::Classify_Stickers)->emitClicked(false);
        return page;
    }
    if (name == QLatin1String("export-start-line"))
        return startPage(8);
    if (name == QLatin1String("export-progress")) {
        auto* page = attachedToGalleryApp(new QExportProgressWgt);
        page->setProgress(42.0f);
        return page;
    }
    if (name == QLatin1String("export-success"))
        return attachedToGalleryApp(new QExportSuccessWgt);
    if (name == QLatin1String("export-fail"))
        return attachedToGalleryApp(new QExportFailWgt);
    // The fail page with each reason an export gives.
    const QMap<QString, QBackupExportManager::Failure> reasons = {
        {QStringLiteral("export-fail-no-space"), QBackupExportManager::NoSpace},
        {QStringLiteral("export-fail-backup-gone"), QBackupExportManager::BackupMissing},
        {QStringLiteral("export-fail-not-written"), QBackupExportManager::WriteFailed},
        {QStringLiteral("export-fail-not-copied"), QBackupExportManager::FilesNotCopied},
        {QStringLiteral("export-fail-damaged"), QBackupExportManager::BackupDamaged},
    };
    // contains is checked first, because value() on a missing key would return a default Failure
    // instead of letting the name fall through to null.
    if (reasons.contains(name)) {
        auto* page = attachedToGalleryApp(new QExportFailWgt);
        page->setFailure(reasons.value(name), QStringLiteral("/home/mara/Documents/Exports/Mara's iPhone/WhatsApp"));
        return page;
    }
    return nullptr;
}
