/*
 * Builds a trust prompt from two illustrated steps, a connector picture between them and two note
 * labels below the step area. The constructor creates everything and calls retranslateUi, which
 * sets the title, step and note texts and then lays out. The layout sizes the steps from the panel
 * width, puts the connector after the first step and stacks the notes downwards from the area's
 * bottom margin.
 */
#include "QDeviceTrustWgt.h"

#include "QBaseDeviceStepWgt.h"
#include "QDeviceStepLook.h"
#include "QInitCtrlStyle.h"
#include "QOperateWgt.h"
#include "QTKProjectPath.h"

#include <QLabel>

namespace {

const QMargins kTrustAreaMargins(20, 70, 20, 107);
constexpr int kStepInset = 40;
constexpr int kStepGap = 99;
constexpr int kConnectorTop = 110;
constexpr int kStepTextBand = 70;
constexpr int kNoteFontSize = 14;
constexpr int kFirstNoteGap = 14;
constexpr int kNoteGap = 7;

} // namespace

QDeviceTrustWgt::QDeviceTrustWgt(QWidget* parent)
    : QDevicePromptWgt(parent)
{
    stepPanel()->setRectAreaMg(kTrustAreaMargins);
    addSteps({QStringLiteral("trust_step1.png"), QStringLiteral("trust_step2.png")}, QRect(-1, 30, 0, 0),
             kStepTextBand);

    // The connector is a child of the step panel, so its position is in panel coordinates; raise
    // keeps it above the steps added before it.
    m_connector = new QTKWidget(stepPanel(), DrawFixed);
    m_connector->setBackgrounColor(Qt::transparent);
    m_connector->setBackgroundImage(QTKProjectPath::getResourcePath(QStringLiteral("/image/DeviceState/img_connect.png")),
                                    false);
    m_connector->raise();
    m_connector->show();

    // The first note is bold and the second regular; retranslateUi fills them by index.
    for (bool bold : {true, false}) {
        auto* note = new QLabel(this);
        QInitCtrlStyle::InitLabel(note, kNoteFontSize, bold);
        m_notes << note;
    }
    retranslateUi();
}

QString QDeviceTrustWgt::titleText() const
{
    // The device name is HTML-escaped before it goes into the accent-coloured markup, so a name
    // holding < or & shows as plain text.
    const QString name = QStringLiteral("<a style='color: %1;' >%2</a>")
                             .arg(QDeviceStepLook::kAccent.name(), deviceName().toHtmlEscaped());
    return tr("Please unlock %1 and trust this computer to continue.").arg(name);
}

void QDeviceTrustWgt::retranslateUi()
{
    QBaseOperateWgt::retranslateUi();
    stepPanel()->setTitleText(titleText());
    steps().at(0)->setDlgTitle(tr("1. Tap \"Trust\" on your device to trust the computer."));
    steps().at(1)->setDlgTitle(tr("2. Enter the screen passcode on your device's screen."));
    // The bold first note carries only the "Note:" mark, and the second holds the re-plug text.
    m_notes.at(0)->setText(noteMark());
    m_notes.at(0)->adjustSize();
    m_notes.at(1)->setText(tr("2. If you don't see Trust This Computer alert, please re-plug your device."));
    m_notes.at(1)->adjustSize();
    resetControlLocation();
}

void QDeviceTrustWgt::resetControlLocation()
{
    QDevicePromptWgt::resetControlLocation();
    // Returns early until the constructor has created the connector.
    if (!m_connector)
        return;
    const QMargins m = stepPanel()->rectAreaMg();
    // A 780-wide panel with a 20-pixel left margin gives (780-1-40-80-99)/2 = 560/2 = 280 per
    // step.
    const int stepWidth = (stepPanel()->width() - 1 - 2 * m.left() - 2 * kStepInset - kStepGap) / 2;
    stepPanel()->placeStepsInRow(steps(), m.left() + kStepInset, stepWidth, kStepGap);
    const int firstRight = steps().at(0)->geometry().right();
    // Centres the connector 50 pixels right of the first step's right edge, about the middle of
    // the 99-pixel gap, and 110 below the area top.
    m_connector->move(firstRight + 50 - m_connector->width() / 2, m.top() + kConnectorTop);

    // Notes start 14 pixels below the area's bottom edge, and each next one goes 7 below the last;
    // a page 518 high with a 107 bottom margin starts at 425.
    int y = height() - m.bottom() + kFirstNoteGap;
    for (QLabel* note : qAsConst(m_notes)) {
        note->adjustSize();
        note->move(m.left(), y);
        y += note->height() + kNoteGap;
    }
}
