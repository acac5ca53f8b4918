/*
 * Draws a page of three step panels side by side under a centred title, with a connector picture
 * on each border between neighbours and an optional widget above. resetControlLocation splits the
 * width into three columns and places everything, while paintEvent draws the rounded panel and
 * separator behind them. setStep counts steps from 0, but stepWgt and setOperateCount count from
 * 1. The type and retranslate hooks do nothing here.
 */
#include "QBaseDeviceOperateWgt.h"

#include "QDeviceStepLook.h"
#include "QInitCtrlStyle.h"
#include "QOperateWgt.h"
#include "QTKProjectPath.h"

#include <QLabel>
#include <QPainter>

namespace {

constexpr int kTitleBand = 59;
constexpr int kTitleFontSize = 24;
constexpr int kStepsTop = 105;
constexpr int kStepsLeft = 60;
constexpr int kTopWidgetBottom = 139;
constexpr int kPanelLeft = 30;
constexpr int kPanelTop = 60;
constexpr int kPanelRadius = 8;
// The steps' text band plus the space above it, below the pictures.
constexpr int kStepTextBand = 100;
// 101 pixels below the pictures are kept for the text, out of the connectors' centring.
constexpr int kPictureAreaBottomGap = kStepTextBand + 1;

const QRect kStepLogo(-1, 0, 0, 0);

} // namespace

QBaseDeviceOperateWgt::QBaseDeviceOperateWgt(QWidget* parent)
    : QTKWidget(parent, DrawFixed)
{
    setBackgrounColor(Qt::white);
    m_title = new QLabel(this);
    QInitCtrlStyle::InitLabel(m_title, kTitleFontSize, false);
    for (QOperateWgt*& step : m_steps) {
        step = new QOperateWgt(this);
        InitStepWgt(step);
    }
    const QString connector = QTKProjectPath::getResourcePath(QStringLiteral("/image/DeviceType/img_connect.png"));
    for (QTKWidget*& widget : m_connectors) {
        widget = new QTKWidget(this, DrawFixed);
        widget->setBackgrounColor(Qt::transparent);
        widget->setBackgroundImage(connector, false);
    }
}

void QBaseDeviceOperateWgt::setShowDeviceOperate(QBaseDeviceOperateWgt::DeviceOperateType) {}

void QBaseDeviceOperateWgt::retranslateUi() {}

void QBaseDeviceOperateWgt::setShowOperateStep(bool show)
{
    // Repeats are skipped, so unchanged marks are not set again.
    if (show == m_showOperateStep)
        return;
    m_showOperateStep = show;
    for (QOperateWgt* step : m_steps)
        step->setImageMark(show);
}

bool QBaseDeviceOperateWgt::getIsShowOPerateStep() const
{
    return m_showOperateStep;
}

void QBaseDeviceOperateWgt::setTitle(const QString& title)
{
    m_title->setText(title);
    m_title->adjustSize();
    // Centred across the width and within the 59-pixel band. Before the first resize the width is
    // stale, but resetControlLocation centres it again.
    m_title->move((width() - m_title->width()) / 2, (kTitleBand - m_title->height()) / 2);
}

void QBaseDeviceOperateWgt::setStep(const QString& text, const QString& image, int index)
{
    // Only 0 to 2 are used; other indexes are ignored.
    if (index < 0 || index > 2)
        return;
    QOperateWgt* step = m_steps[index];
    step->setDlgTitle(text);
    step->setLogoImage(image);
    step->setLogoRect(kStepLogo);
    step->update();
}

QOperateWgt* QBaseDeviceOperateWgt::stepWgt(int n) const
{
    return n >= 1 && n <= 3 ? m_steps[n - 1] : nullptr;
}

void QBaseDeviceOperateWgt::setOperateCount(int current, int count)
{
    for (int i = 1; i <= 3; ++i) {
        QOperateWgt* step = m_steps[i - 1];
        step->setBWCount(count);
        // The current step loses its image mark and shows the backwards count; the others do the
        // reverse. A current outside 1 to 3 marks all three.
        step->setImageMark(i != current);
        step->setBackwardsShow(i == current);
    }
}

void QBaseDeviceOperateWgt::InitStepWgt(QTKWidget* step)
{
    if (!step)
        return;
    step->setBackgrounColor(QDeviceStepLook::kStepBackground);
    // QOperateWgt has its own setLogoRect, so a step of that type is called through the cast.
    if (auto* operate = qobject_cast<QOperateWgt*>(step))
        operate->setLogoRect(kStepLogo);
    else
        step->setLogoRect(kStepLogo);
}

void QBaseDeviceOperateWgt::setTopWidget(QWidget* widget)
{
    m_topWidget = widget;
    resetControlLocation();
}

void QBaseDeviceOperateWgt::resetControlLocation()
{
    QTKWidget::resetControlLocation();
    const int W = width();
    const int H = height();
    if (m_topWidget)
        m_topWidget->move((W - m_topWidget->width()) / 2, kTopWidgetBottom - m_topWidget->height());
    m_title->move((W - m_title->width()) / 2, (kTitleBand - m_title->height()) / 2);

    // For W 719 each column is (719 - 119) / 3 = 200, putting steps at x 60, 260 and 460 and
    // leaving 59 free on the right.
    const int column = (W - 119) / 3;
    for (int i = 0; i < 3; ++i)
        m_steps[i]->setGeometry(kStepsLeft + i * column, kStepsTop, column, H - kStepsTop);
    for (int i = 0; i < 2; ++i) {
        QTKWidget* connector = m_connectors[i];
        // The connectors centre on the column borders, x 260 and 460 in that example. Vertically
        // they centre in the picture area above the text band.
        const int centreX = (i + 1) * column + kStepsLeft;
        connector->move(centreX - connector->width() / 2,
                        kStepsTop + (H - kStepsTop - kPictureAreaBottomGap - connector->height()) / 2);
        // Raised, so the steps that meet at its centre do not cover it.
        connector->raise();
    }
}

void QBaseDeviceOperateWgt::paintEvent(QPaintEvent* event)
{
    QTKWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QDeviceStepLook::kStepBackground);
    // The panel spans from x 30 to 30 pixels short of the right edge, from y 60 down to the
    // bottom.
    painter.drawRoundedRect(QRectF(kPanelLeft, kPanelTop, width() - 2 * kPanelLeft, height() - kPanelTop),
                            kPanelRadius, kPanelRadius);
    // Antialiasing off keeps the one-pixel separator sharp, one pixel above the steps.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QDeviceStepLook::kSeparator);
    painter.drawLine(kPanelLeft, kStepsTop - 1, width() - kPanelLeft - 1, kStepsTop - 1);
}
