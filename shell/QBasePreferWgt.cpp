/*
 * Base of each Preferences page: an optional bold title at (20, 26), made by the first
 * addTitleLab. A 1 px grey rule is painted from 10 px after the title to 25 px before the right
 * edge, level with the title's centre.
 */
#include "QBasePreferWgt.h"

#include "QInitCtrlStyle.h"

#include <QLabel>
#include <QPainter>

namespace {

const QPoint kTitlePos(20, 26);
const QColor kRuleColour(220, 220, 220);

} // namespace

QBasePreferWgt::QBasePreferWgt(QWidget* parent)
    : QTKWidget(parent)
{
    setBackgrounColor(Qt::transparent);
    setFocusPolicy(Qt::ClickFocus);
}

void QBasePreferWgt::retranslateUi()
{
    if (m_titleLabel) {
        m_titleLabel->setText(getTagName());
        m_titleLabel->adjustSize();
    }
    update();
}

void QBasePreferWgt::addTitleLab(const QString& text, int pixelSize)
{
    if (m_titleLabel)
        return;
    m_titleLabel = new QLabel(text, this);
    m_titleLabel->setObjectName(QStringLiteral("labPageTitle"));
    QInitCtrlStyle::InitLabel(m_titleLabel, pixelSize, true);
    m_titleLabel->move(kTitlePos);
    m_titleLabel->adjustSize();
}

void QBasePreferWgt::paintEvent(QPaintEvent* event)
{
    QTKWidget::paintEvent(event);
    if (!m_titleLabel)
        return;
    // Resized on each paint so the rule follows a title whose text retranslateUi changed; a title
    // ending at x 119 on a 600 wide page gives a rule from 129 to 575.
    m_titleLabel->adjustSize();
    const QRect title = m_titleLabel->geometry();
    const int left = title.right() + 10;
    const int right = width() - 25;
    // No rule at all when the title reaches that far right.
    if (right <= left)
        return;
    QPainter painter(this);
    painter.fillRect(QRect(left, title.center().y(), right - left, 1), kRuleColour);
}
