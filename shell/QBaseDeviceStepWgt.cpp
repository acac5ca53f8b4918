/*
 * Draws the panel that frames a page's row of steps. It shows a bold title over a rounded light
 * area inset by m_areaMargins, and a note label made on the first setNoteText. Each text or margin
 * change runs resetControlLocation, which fits the title into the band above the area and centres
 * the note under it. Step widgets are made by addStep and placed by placeStepsInRow when the page
 * asks; the panel's own layout never moves them.
 */
#include "QBaseDeviceStepWgt.h"

#include "QDeviceStepLook.h"
#include "QInitCtrlStyle.h"
#include "QOperateWgt.h"

#include <QLabel>
#include <QPainter>

namespace {

constexpr int kStepTitleFontSize = 20;
constexpr int kNoteFontSize = 16;
constexpr int kTitleTop = 6;
constexpr int kNoteGap = 10;
constexpr int kAreaRadius = 8;

} // namespace

QBaseDeviceStepWgt::QBaseDeviceStepWgt(QWidget* parent)
    : QTKWidget(parent, DrawFixed)
{
    // Transparent so that only the rounded area painted in paintEvent shows on the page.
    setBackgrounColor(Qt::transparent);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("title"));
    QInitCtrlStyle::InitFont(m_title, kStepTitleFontSize, true);
    QInitCtrlStyle::InitPalette(m_title, QDeviceStepLook::kStepText, QPalette::WindowText);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_title->setWordWrap(true);
}

void QBaseDeviceStepWgt::retranslateUi() {}

void QBaseDeviceStepWgt::setTitleText(QString text)
{
    m_title->setText(text);
    m_title->adjustSize();
    resetControlLocation();
}

void QBaseDeviceStepWgt::setNoteText(QString text)
{
    if (!m_note) {
        m_note = new QLabel(this);
        m_note->setObjectName(QStringLiteral("note"));
        QInitCtrlStyle::InitFont(m_note, kNoteFontSize, false);
        QInitCtrlStyle::InitPalette(m_note, QDeviceStepLook::kStepText, QPalette::WindowText);
        m_note->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        // A child created after its parent is already visible stays hidden until shown, so the
        // note is shown explicitly.
        m_note->show();
    }
    m_note->setText(text);
    m_note->adjustSize();
    resetControlLocation();
}

void QBaseDeviceStepWgt::setRectAreaMg(QMargins margins)
{
    m_areaMargins = margins;
    // Steps already placed keep their geometry; the page must call placeStepsInRow again to fit
    // them to the new area.
    resetControlLocation();
    update();
}

void QBaseDeviceStepWgt::setShowAreaBg(bool show)
{
    m_showAreaBg = show;
    update();
}

QOperateWgt* QBaseDeviceStepWgt::addStep(const QColor& ground, const QString& picture, const QRect& logoRect,
                                         int textBand)
{
    auto* step = new QOperateWgt(this);
    step->setBackgrounColor(ground);
    step->setLogoImage(picture);
    step->setLogoRect(logoRect);
    step->setDrawTextBottom(textBand);
    step->show();
    return step;
}

void QBaseDeviceStepWgt::placeStepsInRow(const QList<QOperateWgt*>& steps, int left, int width, int gap) const
{
    // Example: with the default margins (top 60, bottom 0) on a panel 400 high, each step is 340
    // high; left 65, width 200 and gap 20 give x = 65, 285, 505.
    const int top = m_areaMargins.top();
    const int height = this->height() - m_areaMargins.bottom() - top;
    int x = left;
    for (QOperateWgt* step : steps) {
        step->setGeometry(x, top, width, height);
        x += width + gap;
    }
}

void QBaseDeviceStepWgt::resetControlLocation()
{
    QTKWidget::resetControlLocation();
    const QMargins& m = m_areaMargins;
    // The title fills the band from y 6 to just above the area: with the default margins on an 800
    // wide panel it spans x 65 to 734 and y 6 to 59.
    m_title->setGeometry(QRect(QPoint(m.left(), kTitleTop), QPoint(width() - 1 - m.right(), m.top() - 1)));
    m_title->setVisible(!m_title->text().isEmpty());
    // The note goes 10 px under the title's bottom, so with the default margins it starts at y 69,
    // just inside the area.
    if (m_note)
        m_note->move((width() - m_note->width()) / 2, m_title->geometry().bottom() + kNoteGap);
}

void QBaseDeviceStepWgt::paintEvent(QPaintEvent* event)
{
    QTKWidget::paintEvent(event);
    if (!m_showAreaBg)
        return;
    const QMargins& m = m_areaMargins;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QDeviceStepLook::kStepBackground);
    // With the default margins on an 800 x 400 panel the area is 670 x 340 at (65, 60).
    painter.drawRoundedRect(QRectF(m.left(), m.top(), width() - m.left() - m.right(), height() - m.top() - m.bottom()),
                            kAreaRadius, kAreaRadius);
}
