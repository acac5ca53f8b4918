/*
 * Builds the Transfer gallery pages from a page name. The start page is the only live one: it
 * loads the device-type table, starts a device listener owned by the flow widget, and attaches
 * both the flow and every page the flow reports to the gallery app before handing the flow its
 * listener. The progress, success and fail pages are single widgets, each given fixed device
 * names, a progress value or a message. A name this code does not know yields nullptr, so the
 * caller can try its next builder.
 */
#include "TransferGallery.h"

#include "GalleryApp.h"
#include "QDeviceListenerObject.h"
#include "QIDeviceTypeParser.h"
#include "QTKProjectPath.h"
#include "QTransferFailWgt.h"
#include "QTransferProgressWgt.h"
#include "QTransferStartWgt.h"
#include "QTransferSuccessWgt.h"

#include <QList>
#include <QString>

namespace {

const QSize kPageSize(1000, 640);
const QString kSource = QStringLiteral("Mara's iPhone(iPhone 14 Pro)");
const QString kTarget = QStringLiteral("Jonas's iPhone(iPhone 13)");


QWidget* createFlow()
{
    // The device-type table is loaded before the flow and its listener are created, so it is in
    // place when they start working.
    QIDeviceTypeParser::iDeviceTypeParser()->parserFile(
        QTKProjectPath::getResourcePath(QStringLiteral("/devicetypes.xml")));
    auto* flow = new QTransferStartWgt;
    // The listener is made a child of the flow widget, so it is destroyed together with the flow.
    auto* listener = new QDeviceListenerObject(flow);
    listener->startListener();
    galleryApp().attach(flow);
    // getOperateList fills the list with the flow's pages; each is attached as well, since the
    // attach call above covers only the flow itself.
    QList<QBaseOperateWgt*> pages;
    flow->getOperateList(pages);
    for (QBaseOperateWgt* page : pages)
        attachedToGalleryApp(page);
    flow->setDeviectListener(listener);
    flow->resize(kPageSize);
    return flow;
}

} // namespace

QWidget* createTransferPage(const QString& name)
{
    if (name == QLatin1String("transfer-start"))
        return createFlow();
    if (name.startsWith(QLatin1String("transfer-progress"))) {
        auto* page = attachedToGalleryApp(new QTransferProgressWgt);
        page->setShowDeviceName(kSource, kTarget);
        // Any name that starts with "transfer-progress" and ends in "70" shows 70 percent;
        // "transfer-progress-70" gives 70.0, while "transfer-progress" or "transfer-progress-30"
        // gives 30.0.
        page->setProgress(name.endsWith(QLatin1String("70")) ? 70.0f : 30.0f);
        return page;
    }
    if (name == QLatin1String("transfer-success")) {
        auto* page = attachedToGalleryApp(new QTransferSuccessWgt);
        page->setShowDeviceName(kSource, kTarget);
        return page;
    }
    if (name == QLatin1String("transfer-fail")) {
        auto* page = attachedToGalleryApp(new QTransferFailWgt);
        page->setMainIssues(QObject::tr("Please re-plug the device and try again, or give us your feedback."));
        return page;
    }
    // Returning nullptr tells the caller this name is not a Transfer page.
    return nullptr;
}
