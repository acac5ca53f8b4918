#pragma once

// The backup preview page as the benchmarks over a large backup drive it: for
// WhatsApp, in export mode, shown, and one scan run as the flow runs it.

#include "QBackupPreviewWgt.h"
#include "QTransferSubject.h"

#include <QEventLoop>
#include <QString>

namespace PreviewBench {

// The chosen app, as the page switcher tells it.
class WhatsAppChoice : public QTransferSubject
{
public:
    int appType() override { return Wat_Ui::WhatsApp; }
    int projectype() override { return 2; }
};

// One preview as the flow runs it; false when the scan did not start.
inline bool preview(QBackupPreviewWgt& page, const QString& folder, qint64 size)
{
    QEventLoop loop;
    const auto finished = QObject::connect(&page, &QBackupPreviewWgt::emitScanShown, &loop, &QEventLoop::quit);
    page.setBackupFileInfo(folder, size);
    page.StartScanSet(true);
    const bool started = page.startScan(folder, QString(), QString());
    if (started)
        loop.exec();
    QObject::disconnect(finished);
    return started;
}

// The page told of WhatsApp, in export mode and shown.
class ShownPage
{
public:
    ShownPage()
    {
        m_choice.attach(&page);
        page.updateToChange();
        page.resize(1200, 760);
        page.showRecoveryModel(true);
        page.show();
    }
    ~ShownPage() { m_choice.detach(&page); }

    QBackupPreviewWgt page;

private:
    WhatsAppChoice m_choice;
};

} // namespace PreviewBench
