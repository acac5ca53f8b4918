/*
 * Builds four illustrated tips on a step panel, sets the title and tip texts in retranslateUi, and
 * lays the tips out in one row whose tip width follows the panel width. InitCtrl has to run before
 * retranslateUi, since the texts go onto m_tips by index.
 */
#include "QDeviceRecognizedWgt.h"

#include "QBaseDeviceStepWgt.h"
#include "QDeviceStepLook.h"
#include "QOperateWgt.h"
#include "QTKProjectPath.h"

namespace {

const QMargins kAreaMargins(20, 70, 20, 50);
constexpr int kTipInset = 25;
constexpr int kTipGap = 19;
// What the four tips and their gaps leave of the area, as the design measures it.
constexpr int kTipSpacing = 2 * kTipInset + 59;
constexpr int kTipTextBand = 124;

} // namespace

QDeviceRecognizedWgt::QDeviceRecognizedWgt(QWidget* parent)
    : QBaseOperateWgt(parent)
{
    InitCtrl();
    retranslateUi();
}

void QDeviceRecognizedWgt::InitCtrl()
{
    m_panel = new QBaseDeviceStepWgt(this);
    m_panel->setRectAreaMg(kAreaMargins);
    // The pictures recognized1 to recognized4 match the four texts in retranslateUi by position.
    for (int i = 1; i <= 4; ++i) {
        m_tips << m_panel->addStep(
            QDeviceStepLook::kStepBackground,
            QTKProjectPath::getResourcePath(QStringLiteral("/image/DeviceState/recognized%1.png").arg(i)),
            QRect(-1, 60, 0, 0), kTipTextBand);
    }
}

void QDeviceRecognizedWgt::retranslateUi()
{
    QBaseOperateWgt::retranslateUi();
    m_panel->setTitleText(tr("If your device cannot be recognized, please try the method below."));
    const QString texts[] = {
        tr("1. Re-plug your device and unlock the screen."),
        tr("2. Check the USB cable connection, then try another USB cable or USB jack."),
        tr("3. Restart your device and reconnect it."),
        tr("4. Use a data-capable cable, tap “Trust” on the device and make sure the usbmuxd service runs on this computer."),
    };
    // Loops to m_tips.size(), so texts needs at least that many entries; the four tips use all
    // four.
    for (int i = 0; i < m_tips.size(); ++i)
        m_tips.at(i)->setDlgTitle(texts[i]);
    resetControlLocation();
}

void QDeviceRecognizedWgt::resetControlLocation()
{
    QBaseOperateWgt::resetControlLocation();
    // Returns early until InitCtrl has created the panel.
    if (!m_panel)
        return;
    m_panel->setGeometry(rect());
    const int left = m_panel->rectAreaMg().left();
    // With a 920-wide panel and a 20-pixel left margin: (920-1-40-109)/4 = 770/4 = 192 by integer
    // division.
    const int tipWidth = (m_panel->width() - 1 - 2 * left - kTipSpacing) / 4;
    // The first tip starts 25 pixels inside the left margin, and the tips stand 19 pixels apart.
    m_panel->placeStepsInRow(m_tips, left + kTipInset, tipWidth, kTipGap);
}
