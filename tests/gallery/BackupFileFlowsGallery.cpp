/*
 * Builds gallery pages for the restore and export flows from a page name, each hooked up to the
 * gallery app before it is returned. attachedFlow holds the shared setup for whole flows. It
 * attaches the flow and every page it lists, refreshes and translates it, then sizes it to
 * kPageSize. Single pages are attached directly with attachedToGalleryApp and given a fixed device
 * name, progress or failure text. The export page is a widget of its own because it writes a
 * backup into a temporary folder, scans it in the preview and ticks items before moving the flow
 * on, and it undoes its attachments when destroyed.
 */
#include "BackupFileFlowsGallery.h"
#include "EventWait.h"

#include "BackupListGallery.h"
#include "GalleryApp.h"
#include "PreviewGallery.h"
#include "QAppDamageText.h"
#include "QBackupFileListWgt.h"
#include "QBackupPreviewWgt.h"
#include "QBaseDisplayWgt.h"
#include "QBaseIOSFileNode.h"
#include "QDeviceListenerObject.h"
#include "QExportInitWgt.h"
#include "QExportStartWgt.h"
#include "QIDeviceTypeParser.h"
#include "QProjectSetting.h"
#include "QRestoreFailWgt.h"
#include "QRestoreInitWgt.h"
#include "QRestoreProgressWgt.h"
#include "QRestoreStartWgt.h"
#include "QRestoreSuccessWgt.h"
#include "QShowComboBox.h"
#include "QTKProjectPath.h"
#include "QTKProjectSetting.h"
#include "QTreeNode.h"

#include <QLatin1String>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QSize kPageSize(1000, 640);
const QString kDeviceName = QStringLiteral("Jonas's iPhone(iPhone 12)");


// The flow and each page reported by getOperateList are attached, and only then do updateToChange
// and retranslateUi run. The resize comes last. The same pointer is returned, so a caller can
// construct and attach in one expression.
template <class Flow>
Flow* attachedFlow(Flow* flow)
{
    galleryApp().attach(flow);
    QList<QBaseOperateWgt*> pages;
    flow->getOperateList(pages);
    for (QBaseOperateWgt* page : pages)
        attachedToGalleryApp(page);
    flow->updateToChange();
    flow->retranslateUi();
    flow->resize(kPageSize);
    return flow;
}

QWidget* restoreStart()
{
    // Loads the device type table from the resources before the listener below is started.
    QIDeviceTypeParser::iDeviceTypeParser()->parserFile(
        QTKProjectPath::getResourcePath(QStringLiteral("/devicetypes.xml")));
    auto* flow = attachedFlow(new QRestoreStartWgt);
    // The listener is parented to the flow, so it is deleted with it; it is started before being
    // handed to the flow.
    auto* listener = new QDeviceListenerObject(flow);
    listener->startListener();
    flow->setDeviectListener(listener);
    QRestoreInitWgt* start = flow->startWgt();
    // The second value is written as an unsigned long long because 2480000000 is above the signed
    // 32-bit limit of 2147483647.
    start->setBackupFileInfo(1710000000, 2480000000ULL);
    flow->showRestoreSate(QRestoreStartWgt::RestoreStart);
    // The first iPhone of the lab becomes the destination once the listener has it.
    // Without one the picture shows the page waiting for an iPhone.
    if (qEnvironmentVariableIsSet("PARLOWE_DEVICE_LAB"))
        (void)EVENTUALLY(!start->deviceCombo()->currentData(Qt::UserRole).toString().isEmpty());
    // The wait's result is cast away, so the flow is returned whether or not an iPhone appeared.
    return flow;
}

// The export flow over a small backup, scanned in its preview, two chats and a photo ticked.
class ExportFromPreview : public QWidget
{
public:
    ExportFromPreview()
    {
        resize(kPageSize);
        // A project setting is created only when none exists, which gives the export an output
        // path; an existing setting is left untouched.
        if (!QProjectSetting::current()) {
            auto* setting = new QProjectSetting;
            setting->m_exportOutPath = QStringLiteral("/home/mara/Documents/Corvane Parlowe/export");
            QTKProjectSetting::projectInstance()->setProDataConfig(setting);
        }
        const QString folder = m_work.filePath(QStringLiteral("backup"));
        // If the sample backup can't be written, the widget stays blank and m_flow stays null,
        // which the destructor checks.
        if (!writeGalleryBackup(folder))
            return;
        // The flow is a child of this widget and is given its whole rectangle.
        m_flow = attachedFlow(new QExportStartWgt(this));
        m_flow->setGeometry(rect());
        m_flow->startWgt()->setBackupFile(QStringLiteral("Mara's iPhone"), folder, QString());
        m_flow->startWgt()->setBackupFileInfo(QStringLiteral("00008110"), 1710000000, 734003200ULL);
        QBackupPreviewWgt* preview = m_flow->previewWgt();
        // The spy exists before the scan starts, so it can't miss emitScanShown.
        QSignalSpy finished(preview, &QBackupPreviewWgt::emitScanShown);
        preview->setBackupFileInfo(folder, 734003200);
        preview->StartScanSet(true);
        m_flow->showExportSate(QExportStartWgt::ExportPreview);
        // When startScan fails, the flow stays on the preview with nothing ticked.
        if (!preview->startScan(folder, m_work.filePath(QStringLiteral("work")), QString()))
            return;
        // Waits up to EventWait::kDeadlineMs for the scan to show, and its result isn't used.
        // processEvents then delivers pending updates before any items are ticked.
        finished.wait(EventWait::kDeadlineMs);
        QCoreApplication::processEvents();
        tick(preview->getDisplayWgt(Wat_Ui::Classify_Messages), 2);
        tick(preview->getDisplayWgt(Wat_Ui::Classify_Photos), 1);
        // With two message items and one photo checked, the export button moves the flow on from
        // the preview.
        m_flow->onBtnExport();
    }

    ~ExportFromPreview() override
    {
        // Nothing was attached when construction returned early.
        if (!m_flow)
            return;
        // Detaches the pages and then the flow, matching what attachedFlow attached, before
        // deleting the flow.
        QList<QBaseOperateWgt*> pages;
        m_flow->getOperateList(pages);
        for (QBaseOperateWgt* page : pages)
            galleryApp().detach(page);
        galleryApp().detach(m_flow);
        delete m_flow;
    }

private:
    // Checks up to count top-level children of the view's root, or fewer if it has fewer: with
    // count 2 and three children, children 0 and 1 are checked. itemCheckChange runs once after
    // all the changes. A null view is skipped.
    static void tick(QBaseDisplayWgt* view, int count)
    {
        if (!view)
            return;
        for (int i = 0; i < count && i < view->rootNode()->getChildrenCount(); ++i) {
            auto* item = static_cast<QTreeNode*>(view->rootNode()->getChildren(i));
            item->SetCheck(2);
            item->setCheckAllItem(true);
        }
        view->itemCheckChange();
    }

    // Holds the sample backup and the scan's work folder; QTemporaryDir removes it when the widget
    // goes.
    QTemporaryDir m_work;
    QExportStartWgt* m_flow = nullptr;
};

} // namespace

// Compares the name with each known page in turn and returns nullptr for any other. The returned
// widget has no parent, so the caller owns it.
QWidget* createBackupFileFlowPage(const QString& name)
{
    if (name == QLatin1String("restore-list")) {
        auto* flow = attachedFlow(new QRestoreStartWgt);
        flow->setFileDatas(galleryBackupRecords(true));
        flow->showRestoreSate(QRestoreStartWgt::RestoreList);
        return flow;
    }
    if (name == QLatin1String("restore-start"))
        return restoreStart();
    if (name == QLatin1String("restore-progress-60")) {
        auto* page = attachedToGalleryApp(new QRestoreProgressWgt);
        page->setShowDeviceName(kDeviceName, QString());
        page->setProgress(60.0f);
        return page;
    }
    if (name == QLatin1String("restore-success")) {
        auto* page = attachedToGalleryApp(new QRestoreSuccessWgt);
        page->setShowDeviceName(kDeviceName, QString());
        return page;
    }
    if (name == QLatin1String("restore-fail"))
        return attachedToGalleryApp(new QRestoreFailWgt);
    if (name == QLatin1String("restore-fail-damaged")) {
        auto* page = attachedToGalleryApp(new QRestoreFailWgt);
        // A damaged-app message with the retry offer turned off.
        page->setMainIssues(QAppDamageText::issue(QStringLiteral("WhatsApp")));
        page->setRetryOffered(false);
        return page;
    }
    if (name == QLatin1String("export-start-from-preview"))
        return new ExportFromPreview;
    return nullptr;
}
