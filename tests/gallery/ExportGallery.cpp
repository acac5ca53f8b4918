#include "ExportGallery.h"

#include "AppChoice.h"
#include "QExportFailWgt.h"
#include "QExportInitWgt.h"
#include "QExportProgressWgt.h"
#include "QExportSuccessWgt.h"
#include "QIconCheckBox.h"
#include "QProjectSetting.h"
#include "QTKProjectSetting.h"

#include <QLatin1String>
#include <QString>

namespace {

const QSize kPageSize(1000, 640);

template <class Page>
Page* attached(Page* page, int app = 1)
{
    static AppChoice whatsApp(1);
    static AppChoice line(8);
    (app == 8 ? line : whatsApp).attach(page);
    page->updateToChange();
    page->resize(kPageSize);
    return page;
}

QExportInitWgt* startPage(int app)
{
    if (!QProjectSetting::current()) {
        // The gallery runs without the main window's settings; the page shows this folder.
        auto* setting = new QProjectSetting;
        setting->m_exportOutPath = QStringLiteral("/home/mara/Documents/Corvane Parlowe/export");
        QTKProjectSetting::projectInstance()->setProDataConfig(setting);
    }
    auto* page = attached(new QExportInitWgt, app);
    page->setBackupFile(QStringLiteral("Mara's iPhone"), QStringLiteral("/backups/mara"), QString());
    page->setBackupFileInfo(QStringLiteral("00008110"), 1710000000, 734003200ULL);
    page->refreshExportPath();
    page->retranslateUi();
    return page;
}

} // namespace

QWidget* createExportPage(const QString& name)
{
    if (name == QLatin1String("export-start")) {
        QExportInitWgt* page = startPage(1);
        page->categoryBox(Wat_Ui::Classify_Stickers)->setChecked(false);
        page->categoryBox(Wat_Ui::Classify_Stickers)->emitClicked(false);
        return page;
    }
    if (name == QLatin1String("export-start-line"))
        return startPage(8);
    if (name == QLatin1String("export-progress")) {
        auto* page = attached(new QExportProgressWgt);
        page->setProgress(42.0f);
        return page;
    }
    if (name == QLatin1String("export-success"))
        return attached(new QExportSuccessWgt);
    if (name == QLatin1String("export-fail"))
        return attached(new QExportFailWgt);
    return nullptr;
}
