/*
 * Paints header sections from pictures that hold twice their displayed size, and keeps a check
 * box, a child of the header, placed over one section. When no background picture is set, sections
 * fall back to the default header painting and the box is not moved. With a background, each
 * section paints its background, then its title, then its sort arrow, so the arrow lies over the
 * title. Mouse press and release set and clear the pressed section, which picks the pressed
 * picture. Box clicks leave through checkChange, and the models' aggregate state comes back
 * through OnStateChanged.
 */
#include "QCheckHeaderView.h"

#include "QTKCheckBox.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>

namespace {
// The program's pictures hold twice their displayed size.
constexpr qreal pictureRatio = 2.0;
// Gap in pixels between the title and the section's edges, or between the title and the box's
// right side.
constexpr int textInset = 10;
} // namespace

// The box is shown at once, but it is placed only while its section paints, so it has no set
// position before the first paint.
QCheckHeaderView::QCheckHeaderView(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent)
    , m_checkBox(new QTKCheckBox(this))
{
    setStretchLastSection(true);
    m_checkBox->show();
    connect(m_checkBox, &QTKCheckBox::clicked, this, &QCheckHeaderView::OnClickCheckBox);
}

void QCheckHeaderView::setCheckState(Qt::CheckState state)
{
    m_checkBox->setCheckState(state);
}

Qt::CheckState QCheckHeaderView::getCheckState() const
{
    return m_checkBox->checkState();
}

void QCheckHeaderView::setTristate(bool on)
{
    m_checkBox->setTristate(on);
}

bool QCheckHeaderView::isTristate() const
{
    return m_checkBox->isTristate();
}

void QCheckHeaderView::setCheckPos(int x, int y)
{
    m_checkX = x;
    m_checkY = y;
}

void QCheckHeaderView::setCheckVisable(bool visible)
{
    m_checkBox->setVisible(visible);
}

bool QCheckHeaderView::getCheckVisable() const
{
    // isHidden reads the box's own flag, so this gives true even while the header itself is not
    // yet shown.
    return !m_checkBox->isHidden();
}

void QCheckHeaderView::setCheckboxEnable(bool enable)
{
    m_checkBox->setEnabled(enable);
}

bool QCheckHeaderView::checkboxEnable() const
{
    return m_checkBox->isEnabled();
}

void QCheckHeaderView::setCheckInColumn(int column)
{
    m_checkColumn = column;
    repaintSection(column);
}

void QCheckHeaderView::setCheckImage(const QString& checked, const QString& unchecked, const QString& partial)
{
    m_checkBox->setCheckImage(checked, unchecked, partial, false);
    m_checkBox->adjustSize();
}

void QCheckHeaderView::setSortEnable(int column, bool enable)
{
    // Disabling checks for the column first, so the list holds each column at most once; enabling
    // removes every copy.
    if (enable)
        m_sortDisabledColumns.removeAll(column);
    else if (!m_sortDisabledColumns.contains(column))
        m_sortDisabledColumns.append(column);
}

bool QCheckHeaderView::sortEnable(int column) const
{
    return !m_sortDisabledColumns.contains(column);
}

bool QCheckHeaderView::setBackgroundImage(const QString& path)
{
    if (!loadPicture(m_background, path))
        return false;
    // The header is half the picture's pixel height: an 80-pixel-tall picture gives a 40-pixel
    // header.
    setFixedHeight(qRound(m_background.height() / pictureRatio));
    return true;
}

bool QCheckHeaderView::setSlipImage(const QString& path)
{
    return loadPicture(m_slip, path);
}

bool QCheckHeaderView::setSelBackgroundImage(const QString& path)
{
    return loadPicture(m_pressedBackground, path);
}

bool QCheckHeaderView::setOrderFlagsImage(const QString& path)
{
    // Both arrows are cleared first, so a failed load leaves no arrow at all and drawOrder draws
    // nothing.
    m_orderUp = QPixmap();
    m_orderDown = QPixmap();
    if (!loadPicture(m_orderUp, path))
        return false;
    // The down arrow is the up picture flipped top to bottom, given the same ratio so both draw at
    // one scale.
    m_orderDown = QPixmap::fromImage(m_orderUp.toImage().mirrored(false, true));
    m_orderDown.setDevicePixelRatio(pictureRatio);
    return !m_orderDown.isNull();
}

QPixmap QCheckHeaderView::getOrderFlagsUpImg() const
{
    return m_orderUp;
}

QPixmap QCheckHeaderView::getOrderFlagsDownImg() const
{
    return m_orderDown;
}

void QCheckHeaderView::setOrderRightWidth(int width)
{
    m_orderRightWidth = width;
}

void QCheckHeaderView::setTextColor(const QColor& color)
{
    m_textColor = color;
}

QColor QCheckHeaderView::getTextColor() const
{
    return m_textColor;
}

void QCheckHeaderView::OnClickCheckBox()
{
    // The box never stays partly checked after a click: that click checks everything.
    if (m_checkBox->checkState() == Qt::PartiallyChecked) {
        m_checkBox->setCheckState(Qt::Checked);
        m_checkBox->update();
    }
    emit checkChange(m_checkBox->isChecked());
}

void QCheckHeaderView::OnStateChanged(int state)
{
    // Any value other than 0 or 1 counts as checked. A partial state shows as unchecked when the
    // box is not tristate.
    if (state == Qt::Unchecked)
        m_checkBox->setCheckState(Qt::Unchecked);
    else if (state == Qt::PartiallyChecked)
        m_checkBox->setCheckState(m_checkBox->isTristate() ? Qt::PartiallyChecked : Qt::Unchecked);
    else
        m_checkBox->setCheckState(Qt::Checked);
    m_checkBox->update();
}

void QCheckHeaderView::drawBackground(QPainter* painter, const QRect& rect, int section) const
{
    // The pressed picture is used only for the section under the last press, and only when that
    // picture is loaded.
    const bool pressed = !m_pressedBackground.isNull() && section == m_pressedSection;
    painter->drawPixmap(rect, pressed ? m_pressedBackground : m_background);
    if (m_slip.isNull())
        return;
    // The slip's displayed size is its pixel size over its ratio. It sits flush with the section's
    // right edge, centred vertically.
    const QSize size = m_slip.size() / m_slip.devicePixelRatio();
    const QRect slip(rect.right() - size.width() + 1, rect.top() + (rect.height() - size.height()) / 2,
                     size.width(), size.height());
    painter->drawPixmap(slip, m_slip);
}

void QCheckHeaderView::drawText(QPainter* painter, const QRect& rect, int section) const
{
    QRect textRect(QPoint(rect.left() + textInset, rect.top()), QPoint(rect.right() - textInset, rect.bottom()));
    // The title starts after the box: with the default x of 5 and a 16-wide box, at left + 31.
    if (section == m_checkColumn && !m_checkBox->isHidden())
        textRect.setLeft(rect.left() + m_checkX + m_checkBox->width() + textInset);
    painter->setPen(m_textColor);
    painter->setFont(font());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, sectionTitle(section));
}

void QCheckHeaderView::drawOrder(QPainter* painter, const QRect& rect, int section) const
{
    if (!isSortIndicatorShown() || section != sortIndicatorSection() || m_orderUp.isNull())
        return;
    // Halving the pixel size gives a twice-size picture's displayed size, so 16×12 pixels draw as
    // 8×6. The arrow ends m_orderRightWidth pixels left of the section's right edge.
    const int width = m_orderUp.width() / 2;
    const int height = m_orderUp.height() / 2;
    const int right = rect.right() - m_orderRightWidth;
    const QRect arrow(right - width, rect.top() + (rect.height() - height) / 2, width, height);
    // Ascending order shows the loaded picture, descending its mirror.
    painter->drawPixmap(arrow, sortIndicatorOrder() == Qt::AscendingOrder ? m_orderUp : m_orderDown);
}

void QCheckHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_background.isNull()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
    } else {
        drawBackground(painter, rect, logicalIndex);
        drawText(painter, rect, logicalIndex);
        drawOrder(painter, rect, logicalIndex);
        if (logicalIndex == m_checkColumn) {
            // A y of -1 centres the box: a 40-high section and a 16-high box give y 12.
            const int y = m_checkY == -1 ? (rect.height() - m_checkBox->height()) / 2 : m_checkY;
            m_checkBox->move(rect.left() + m_checkX, y);
        }
    }
    painter->restore();
}

void QCheckHeaderView::mousePressEvent(QMouseEvent* event)
{
    if (!m_pressedBackground.isNull()) {
        // logicalIndexAt gives -1 outside any section, and repaintSection ignores that.
        m_pressedSection = logicalIndexAt(event->pos().x());
        repaintSection(m_pressedSection);
    }
    QHeaderView::mousePressEvent(event);
}

void QCheckHeaderView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressedBackground.isNull()) {
        // The field is cleared before repainting, so the released section draws with its normal
        // background.
        const int released = m_pressedSection;
        m_pressedSection = -1;
        repaintSection(released);
    }
    QHeaderView::mouseReleaseEvent(event);
}

// Clickability follows the column under the pointer on each move the header receives, before any
// press. Over empty header space the index is -1, which counts as sortable unless -1 was disabled.
void QCheckHeaderView::mouseMoveEvent(QMouseEvent* event)
{
    // A column whose sorting is off must not take the click that would sort it.
    setSectionsClickable(sortEnable(logicalIndexAt(event->pos())));
    QHeaderView::mouseMoveEvent(event);
}

QString QCheckHeaderView::sectionTitle(int section) const
{
    // Without a model the title is empty.
    return model() ? model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
}

void QCheckHeaderView::repaintSection(int section)
{
    // Invalidates the section's whole height in viewport coordinates; negative sections are
    // ignored.
    if (section >= 0)
        viewport()->update(QRect(sectionViewportPosition(section), 0, sectionSize(section), viewport()->height()));
}

bool QCheckHeaderView::loadPicture(QPixmap& target, const QString& path)
{
    // The target is cleared first, so a missing file leaves a null picture and returns false. The
    // ratio of 2 is set either way.
    target = QPixmap();
    if (QFileInfo::exists(path))
        target.load(path);
    target.setDevicePixelRatio(pictureRatio);
    return !target.isNull();
}
