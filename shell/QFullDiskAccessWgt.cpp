/*
 * Builds the Full Disk Access help page: an explanation label over a step panel holding two
 * illustrated steps. Init creates the widgets, and retranslateUi fills the texts and then calls
 * resetControlLocation. That places the label in the band above kAccessPanelTop and lays both
 * steps side by side in the panel below.
 */
#include "QFullDiskAccessWgt.h"

#include "QBaseDeviceStepWgt.h"
#include "QDeviceStepLook.h"
#include "QInitCtrlStyle.h"
#include "QOperateWgt.h"
#include "QProjectConfig.h"
#include "QTKProjectPath.h"

#include <QLabel>

namespace {

constexpr int kExplanationFontSize = 14;
constexpr int kAccessStepTextBand = 85;
constexpr int kStepFontSize = 11;
constexpr int kAccessPanelTop = 52;
constexpr int kStepInset = 20;
constexpr int kStepGap = 39;
const QMargins kAreaMargins(20, 0, 20, 0);

} // namespace

QFullDiskAccessWgt::QFullDiskAccessWgt(QWidget* parent)
    : QBaseOperateWgt(parent)
{
    Init();
    retranslateUi();
}

void QFullDiskAccessWgt::Init()
{
    m_explanation = new QLabel(this);
    QInitCtrlStyle::InitFont(m_explanation, kExplanationFontSize, false);
    QInitCtrlStyle::InitPalette(m_explanation, QDeviceStepLook::kAccent, QPalette::WindowText);
    m_explanation->setWordWrap(true);
    m_explanation->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    m_panel = new QBaseDeviceStepWgt(this);
    m_panel->setRectAreaMg(kAreaMargins);
    m_panel->setShowAreaBg(false);
    // One step per picture, in order; retranslateUi reads m_steps at 0 and 1, so the list must
    // hold two.
    for (const char* picture : {"disk_step1.png", "disk_step2.png"}) {
        QOperateWgt* step = m_panel->addStep(
            Qt::transparent, QTKProjectPath::getResourcePath(QStringLiteral("/image/MainWgt/Backup/") + picture),
            QRect(-1, 0, 0, 0), kAccessStepTextBand);
        step->setTitleFontSize(kStepFontSize);
        m_steps << step;
    }
}

void QFullDiskAccessWgt::retranslateUi()
{
    QBaseOperateWgt::retranslateUi();
    m_explanation->setText(tr("The program doesn't have permission to read the backup on the disk. "
                              "Please follow the steps below to add full access."));
    m_steps.at(0)->setDlgTitle(tr("1. Click \"Permission Settings\" below to bring up the Security & Privacy "
                                  "window. Go to Privacy and click Full Disk Access, then click the lock to "
                                  "unlock it."));
    // The product name fills both %1 places in the second step.
    const QString product = QProjectConfig::getProjectConfig()->projectShortName();
    m_steps.at(1)->setDlgTitle(tr("2. Tick the checkbox for %1 to add full access to local disk, then click "
                                  "\"Quit Now\" and restart %1.")
                                   .arg(product));
    resetControlLocation();
}

void QFullDiskAccessWgt::setAppName(const QString& name)
{
    m_appName = name;
}

void QFullDiskAccessWgt::resetControlLocation()
{
    QBaseOperateWgt::resetControlLocation();
    // m_panel is null until Init has run, so a layout pass before that only does the base part.
    if (!m_panel)
        return;
    // The label spans from x 20 to width-21 and from y 5 to just above the panel.
    m_explanation->setGeometry(QRect(QPoint(20, 5), QPoint(width() - 21, kAccessPanelTop - 1)));
    m_panel->setGeometry(QRect(QPoint(0, kAccessPanelTop), QPoint(width() - 1, height() - 1)));
    const int left = m_panel->rectAreaMg().left();
    // Two equal columns across the panel: width minus one, both margins, both insets and the gap,
    // halved. For a 700-pixel panel with 20-pixel margins: (700-1-40-40-39)/2 = 290.
    const int stepWidth = (m_panel->width() - 1 - 2 * left - 2 * kStepInset - kStepGap) / 2;
    m_panel->placeStepsInRow(m_steps, left + kStepInset, stepWidth, kStepGap);
}
