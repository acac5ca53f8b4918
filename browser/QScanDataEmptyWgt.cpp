#include "QScanDataEmptyWgt.h"

#include "QBaseTransferWgt.h"
#include "QInitCtrlStyle.h"
#include "QTKProjectPath.h"

#include <QLabel>

#include <algorithm>

namespace {

// Room kept either side of the text in a narrow view.
constexpr int kSideRoom = 20;

} // namespace

QScanDataEmptyWgt::QScanDataEmptyWgt(QWidget* parent)
    : QTKWidget(parent)
    , m_icon(new QTKWidget(this))
    , m_text(new QLabel(this))
{
    setBackgrounColor(Qt::white);
    m_icon->setBackgroundImage(QTKProjectPath::getResourcePath() + "/image/MainWgt/Scan/icon_data_empty.png", false);
    QInitCtrlStyle::InitLabel(m_text, 13, false);
    m_text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // A reason naming a long folder wraps within the view, as on the end pages.
    m_text->setWordWrap(true);
    retranslateUi();
}

void QScanDataEmptyWgt::retranslateUi()
{
    m_text->setTextFormat(m_failure.isEmpty() ? Qt::PlainText : m_format);
    m_text->setText(m_failure.isEmpty() ? tr("No data found.") : m_failure);
    resetControlLocation();
}

void QScanDataEmptyWgt::showFailure(const QString& text, Qt::TextFormat format)
{
    m_failure = text;
    m_format = format;
    retranslateUi();
}

void QScanDataEmptyWgt::setWaiting(bool waiting)
{
    m_icon->setHidden(waiting);
    m_text->setHidden(waiting);
}

void QScanDataEmptyWgt::resetControlLocation()
{
    QTKWidget::resetControlLocation();
    const int left = (width() + 1) / 2 - (m_icon->width() + 1) / 2;
    const int top = (height() + 1) / 2 - (m_icon->height() + 1) / 2;
    m_icon->move(left, top);
    // The end pages' text width, or the view's less its sides; the lines are centred in it.
    const int textWidth = std::max(1, std::min(QBaseTransferWgt::kTextWidth, width() - 2 * kSideRoom));
    m_text->resize(textWidth, m_text->heightForWidth(textWidth));
    m_text->move((width() + 1) / 2 - (m_text->width() + 1) / 2, m_icon->geometry().bottom() + 1 + 20);
}
