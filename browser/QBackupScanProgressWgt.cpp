/*
 * Builds and lays out a fixed 420 by 60 panel: a spinning indicator at the left, a wrapping white
 * label in the middle and a Stop button at the right, whose clicks leave as emitStop. The
 * indicator turns only while the panel is shown.
 */
#include "QBackupScanProgressWgt.h"

#include "QInitCtrlStyle.h"
#include "QProgressIndicator.h"
#include "QTKBaseButton.h"
#include "QTKBaseProgress.h"
#include "QTKProjectPath.h"

#include <QLabel>

namespace {

// Gap between the panel's side edges and the indicator or the Stop button.
constexpr int kProgressEdge = 20;

} // namespace

QBackupScanProgressWgt::QBackupScanProgressWgt(QWidget* parent)
    : QTKWidget(parent, DrawFixed)
    , m_progress(new QTKBaseProgress(this))
    , m_text(new QLabel(this))
    , m_btnStop(new QTKBaseButton(this))
    , m_indicator(new QProgressIndicator(this))
{
    setBackgroundImage(QTKProjectPath::getResourcePath("/image/common/bg_wait.png"), false);
    setFixedSize(420, 60);
    m_progress->hide();
    QInitCtrlStyle::InitLabel(m_text, 13, false);
    QInitCtrlStyle::InitPalette(m_text, Qt::white, QPalette::WindowText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QInitCtrlStyle::InitDarkButton(m_btnStop);
    m_btnStop->resize(60, 22);
    QInitCtrlStyle::InitTKIndicator(m_indicator);
    connect(m_btnStop, &QPushButton::clicked, this, &QBackupScanProgressWgt::emitStop);
    // Sets the texts and then places the controls, since the label's place depends on the button's
    // width from its text.
    retranslateUi();
}

void QBackupScanProgressWgt::retranslateUi()
{
    m_text->setText(tr("Scanning backup file..."));
    QInitCtrlStyle::InitButtonWidth(m_btnStop, tr("Stop"), 60, 8);
    m_text->adjustSize();
    resetControlLocation();
}

void QBackupScanProgressWgt::resetControlLocation()
{
    QTKWidget::resetControlLocation();
    // The button sits at the right edge, centred in height: a 60 by 22 button gives x = 420 - 60 -
    // 20 = 340 and y = 19.
    m_btnStop->move(width() - m_btnStop->width() - kProgressEdge, (height() - m_btnStop->height()) / 2);
    m_indicator->move(kProgressEdge, (height() - m_indicator->height()) / 2);
    // The label fills the space between indicator and button, from 10 px below the top to 11 px
    // above the bottom.
    m_text->setGeometry(QRect(QPoint(m_indicator->geometry().right() + 10, 10),
                              QPoint(m_btnStop->x() - 11, height() - 11)));
}

void QBackupScanProgressWgt::ScanBcakupProgress(float percent)
{
    m_progress->setValue(percent);
}

void QBackupScanProgressWgt::setStopButtonEnable(bool enable)
{
    m_btnStop->setEnabled(enable);
}

void QBackupScanProgressWgt::showEvent(QShowEvent* event)
{
    QTKWidget::showEvent(event);
    m_indicator->startAnimation();
}

void QBackupScanProgressWgt::hideEvent(QHideEvent* event)
{
    QTKWidget::hideEvent(event);
    m_indicator->stopAnimation();
}
