/*
 * A proxy style that draws menus, including combo box popups that use it, from one attribute
 * record. The frame and the empty area are drawn from a background picture, a rounded image or a
 * flat fill. Each row is drawn as background, check mark, icon, text with shortcut, and submenu
 * arrow, in that order. sizeFromContents replaces Qt's row size only when a fixed row width or
 * height, or a separator height, is set, and pixelMetric takes margins, frame width and icon size
 * from the same record. Right-to-left menus are handled by mirroring each computed rectangle
 * through visualRect.
 */
#include "QTKMenuStyle.h"

#include "QBaseImageDraw.h"

#include <QComboBox>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace {

// Row layout in pixels: the icon column is at least 20 wide and starts 4 from the left, text
// starts 7 after it, and the shortcut ends 14 before the right edge.
constexpr int kMinIconColumn = 20;
constexpr int kIconColumnLeft = 4;
constexpr int kTextGapAfterIcons = 7;
constexpr int kTextRightMargin = 14;
// kTabGap, kRowExtraWidth and kRowExtraHeight only enlarge the measured rows in sizeFromContents.
constexpr int kTabGap = 32;
constexpr int kRowExtraWidth = 52;
constexpr int kRowExtraHeight = 8;
constexpr int kMenuSeparatorInset = 5;
constexpr int kMarkLeft = 7;
constexpr int kMarkSize = 14;
constexpr int kDotInset = 4;
constexpr int kArrowRightInset = 3;

bool isEnabledRow(const QStyleOption* option)
{
    return option->state & QStyle::State_Enabled;
}

bool isHighlighted(const QStyleOption* option)
{
    // A selected but disabled row does not count as highlighted, so it keeps the disabled colours.
    return (option->state & QStyle::State_Selected) && isEnabledRow(option);
}

const QComboBox* comboOf(const QWidget* widget)
{
    return qobject_cast<const QComboBox*>(widget);
}

// A picture drawn at its logical size, not beyond the box, centred in it.
void drawCentred(QPainter* painter, const QRect& box, const QImage& image)
{
    // Example: a 32x32 image at ratio 2 is 16x16 logical; in a 14x14 mark box it is bounded to
    // 14x14, drawn scaled into that size and centred.
    const QSize logical = (QSizeF(image.size()) / image.devicePixelRatio()).toSize().boundedTo(box.size());
    QRect target(QPoint(0, 0), logical);
    target.moveCenter(box.center());
    painter->drawImage(target, image);
}

} // namespace

QTKMenuStyle::QTKMenuStyle() = default;

QTKMenuStyleAttribute* QTKMenuStyle::attribute()
{
    return &m_attribute;
}

QColor QTKMenuStyle::mergedColors(const QColor& a, const QColor& b, int factor)
{
    const auto mix = [factor](int first, int second) {
        // Integer blend with factor as the percentage of a: factor 50 on (200,0,0) and
        // (100,100,100) gives (150,50,50). The result is always opaque.
        return first * factor / 100 + second * (100 - factor) / 100;
    };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

int QTKMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_MenuHMargin:
        return m_attribute.menuHMargin;
    case PM_MenuVMargin: {
        const int radius = m_attribute.frameRadius;
        // The top and bottom margins leave room for the rounded corners inside the frame: radius 8
        // and frame 2 give 6; a radius below 1 or below the frame width gives 0.
        return radius >= 1 && radius >= m_attribute.frameWidth ? radius - m_attribute.frameWidth : 0;
    }
    case PM_MenuPanelWidth:
        return m_attribute.frameWidth;
    case PM_SmallIconSize:
        return m_attribute.smallIconSize;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

void QTKMenuStyle::drawMenuBackground(QPainter* painter, const QRect& rect) const
{
    const int radius = m_attribute.frameRadius;
    // Builds a small image three radii wide and lets drawBtnImageBg draw it over the whole rect;
    // for radius 6 the image is 18x18.
    const int side = 3 * radius;
    QImage rounded = QBaseImageDraw::createImage(QRect(0, 0, side, side), 2 * radius,
                                                 4 * m_attribute.frameWidth, m_attribute.frameColor,
                                                 Qt::transparent, m_attribute.areaColor, true);
    QBaseImageDraw::drawBtnImageBg(*painter, rect, rounded, true);
}

void QTKMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    if (element == PE_PanelMenu)
        return; // the frame and the empty area cover the whole menu
    if (element != PE_FrameMenu) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // A background picture takes precedence over the radius, and the flat fallback paints the
    // whole panel in the frame colour.
    if (!m_attribute.backgroundImage.isNull()) {
        QImage picture = m_attribute.backgroundImage;
        QBaseImageDraw::drawBtnImageBg(*painter, option->rect, picture, true);
    } else if (m_attribute.frameRadius >= 1) {
        drawMenuBackground(painter, option->rect);
    } else {
        painter->fillRect(option->rect, m_attribute.frameColor);
    }
}

void QTKMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    if (element == CE_MenuItem) {
        // Rows whose option is of another type are skipped without drawing anything.
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option))
            _DrawMenuItem(item, painter, widget);
        return;
    }
    if (element == CE_MenuEmptyArea) {
        // Uses the same rounded image as the frame, so the empty area matches it.
        if (m_attribute.frameRadius >= 1)
            drawMenuBackground(painter, option->rect);
        else
            painter->fillRect(option->rect, m_attribute.areaColor);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QSize QTKMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                                     const QWidget* widget) const
{
    const QSize base = QProxyStyle::sizeFromContents(type, option, contents, widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type != CT_MenuItem || !item)
        return base;
    const bool separator = item->menuItemType == QStyleOptionMenuItem::Separator;
    const bool fixedRows = m_attribute.itemWidth >= 1 || m_attribute.itemHeight >= 1;
    // Keeps Qt's size for separators unless a separator height is set, and for other rows unless a
    // fixed width or height is set.
    if (separator ? m_attribute.separatorItemHeight < 1 : !fixedRows)
        return base;

    int w = contents.width();
    // Height is the font height plus 8, so font height 15 gives 23; an icon whose actual size is
    // 20 high raises it to 24.
    int h = item->fontMetrics.height() + kRowExtraHeight;
    if (separator) {
        w = 10;
        h = 2;
    } else if (!item->icon.isNull()) {
        const int side = m_attribute.smallIconSize;
        h = qMax(h, item->icon.actualSize(QSize(side, side)).height() + 4);
    }
    if (item->text.contains(QLatin1Char('\t')))
        w += kTabGap;
    const int maxIcon = item->maxIconWidth;
    int iconColumn = 0;
    // When the menu has checkable items, the icon column is padded to at least 20: maxIconWidth 16
    // gives 4 plus 16 + 6 = 26, and 0 gives 20.
    if (item->menuHasCheckableItems && maxIcon < kMinIconColumn)
        iconColumn += kMinIconColumn - maxIcon;
    if (maxIcon >= 1)
        iconColumn += maxIcon + 6;
    // Example: contents width 60, a tab in the text, checkable items with maxIconWidth 16: 60 + 32
    // + 26 + 2 + 52 = 172.
    const int width = w + iconColumn + (item->menuHasCheckableItems || maxIcon > 0 ? 2 : 0) + kRowExtraWidth;

    if (separator)
        return QSize(width, m_attribute.separatorItemHeight);
    // Submenu rows keep the computed size and ignore the fixed item width and height.
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu)
        return QSize(width, h);
    return QSize(m_attribute.itemWidth >= 1 ? m_attribute.itemWidth : width,
                 m_attribute.itemHeight >= 1 ? m_attribute.itemHeight : h);
}

void QTKMenuStyle::fillRow(QPainter* painter, const QRect& row, const QColor& color) const
{
    const int radius = m_attribute.itemRadius;
    // A radius below 1 fills square corners and leaves antialiasing unchanged.
    if (radius < 1) {
        painter->fillRect(row, color);
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(row), radius, radius);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->fillPath(path, color);
}

void QTKMenuStyle::_DrawMenuItem(const QStyleOptionMenuItem* item, QPainter* painter,
                                 const QWidget* widget) const
{
    painter->save();
    painter->setPen(Qt::NoPen);
    // The area colour is laid under every row first, so rounded row corners show it instead of
    // whatever was beneath.
    painter->fillRect(item->rect, m_attribute.areaColor);
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        drawSeparator(item, painter);
        painter->restore();
        return;
    }
    // The row colour goes first so that a disabled row keeps its check mark.
    if (isHighlighted(item))
        fillRow(painter, item->rect, m_attribute.itemSelectColor);
    else if (!isEnabledRow(item))
        fillRow(painter, item->rect, m_attribute.itemEabledColor);
    // Combo box popups get no check mark drawn.
    if (!comboOf(widget))
        drawCheckState(item, painter, widget);
    drawIcon(item, painter, widget);
    drawMenuText(item, painter, widget);
    drawArrow(item, painter);
    painter->restore();
}

void QTKMenuStyle::drawSeparator(const QStyleOptionMenuItem* item, QPainter* painter) const
{
    const QRect& row = item->rect;
    int gap = 0;
    if (!item->text.isEmpty()) {
        const QRect textArea = row.adjusted(kMenuSeparatorInset, 0, -kMenuSeparatorInset, 0);
        painter->setPen(m_attribute.itemTextColor);
        painter->setFont(item->font);
        painter->drawText(visualRect(item->direction, row, textArea), Qt::AlignLeft | Qt::AlignVCenter,
                          item->text);
        // The line starts after the title plus the inset, so it does not run through the text.
        gap = item->fontMetrics.horizontalAdvance(item->text) + kMenuSeparatorInset;
    }
    const int middle = row.top() + row.height() / 2;
    const QRect line(QPoint(row.left() + kMenuSeparatorInset + gap, middle),
                     QPoint(row.right() - kMenuSeparatorInset, middle));
    painter->fillRect(visualRect(item->direction, row, line), m_attribute.separatorColor);
}

void QTKMenuStyle::drawCheckState(const QStyleOptionMenuItem* item, QPainter* painter,
                                  const QWidget* widget) const
{
    const QRect& row = item->rect;
    const int middle = row.top() + row.height() / 2;
    const QRect mark = visualRect(item->direction, row,
                                  QRect(row.left() + kMarkLeft, middle - 6, kMarkSize, kMarkSize));
    if (item->checkType == QStyleOptionMenuItem::Exclusive) {
        // Unchecked radio items draw nothing, not even an empty circle.
        if (!item->checked)
            return;
        if (!m_attribute.radioImage.isNull()) {
            drawCentred(painter, mark, m_attribute.radioImage);
            return;
        }
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(Qt::NoPen);
        painter->setBrush(isHighlighted(item) ? m_attribute.itemTextSelectColor : m_attribute.itemTextColor);
        // The fallback dot is the mark box shrunk by 4 on each side, a 6x6 circle in the current
        // text colour.
        painter->drawEllipse(mark.adjusted(kDotInset, kDotInset, -kDotInset, -kDotInset));
        return;
    }
    // Check box items that have an icon show their state through the sunken icon panel in drawIcon
    // instead.
    if (item->checkType != QStyleOptionMenuItem::NonExclusive || !item->icon.isNull())
        return;
    const QImage& picture = item->checked ? m_attribute.checkedImage : m_attribute.uncheckedImage;
    if (!picture.isNull()) {
        drawCentred(painter, mark, picture);
        return;
    }
    QStyleOptionButton box;
    box.QStyleOption::operator=(*item);
    box.rect = mark;
    // Only the enabled bit is kept from the row state, so the row's other state flags do not reach
    // the check box.
    box.state = (item->state & State_Enabled) | (item->checked ? State_On : State_Off);
    QProxyStyle::drawPrimitive(PE_IndicatorCheckBox, &box, painter, widget);
}

int QTKMenuStyle::iconColumnWidth(const QStyleOptionMenuItem* item, const QWidget* widget) const
{
    if (const QComboBox* combo = comboOf(widget))
        return item->icon.isNull() ? 0 : combo->iconSize().width();
    return qMax(item->maxIconWidth, kMinIconColumn);
}

void QTKMenuStyle::drawIcon(const QStyleOptionMenuItem* item, QPainter* painter, const QWidget* widget) const
{
    if (item->icon.isNull())
        return;
    const QRect& row = item->rect;
    const QRect column = visualRect(item->direction, row,
                                    QRect(row.left() + kIconColumnLeft, row.top(),
                                          iconColumnWidth(item, widget), row.height()));
    // A checked item with an icon gets a sunken button panel behind the icon; highlighted rows
    // blend the item and selection colours half and half.
    if (item->checked) {
        QStyleOptionButton panel;
        panel.QStyleOption::operator=(*item);
        panel.rect = column;
        panel.state = State_Sunken | (item->state & State_Enabled);
        const QColor button = isHighlighted(item)
                                  ? mergedColors(m_attribute.itemColor, m_attribute.itemSelectColor, 50)
                                  : m_attribute.itemColor;
        panel.palette.setColor(QPalette::Button, button);
        QProxyStyle::drawPrimitive(PE_PanelButtonCommand, &panel, painter, widget);
    }
    QIcon::Mode mode = QIcon::Normal;
    if (!isEnabledRow(item))
        mode = QIcon::Disabled;
    else if (isHighlighted(item))
        mode = QIcon::Active;
    const QComboBox* combo = comboOf(widget);
    const QSize size = combo ? combo->iconSize() : QSize(m_attribute.smallIconSize, m_attribute.smallIconSize);
    const QPixmap pixmap = item->icon.pixmap(size, mode, item->checked ? QIcon::On : QIcon::Off);
    // Centred at its logical size, so high-DPI pixmaps are not drawn at double size.
    QRect target(QPoint(0, 0), (QSizeF(pixmap.size()) / pixmap.devicePixelRatio()).toSize());
    target.moveCenter(column.center());
    painter->drawPixmap(target, pixmap);
}

void QTKMenuStyle::drawMenuText(const QStyleOptionMenuItem* item, QPainter* painter,
                                const QWidget* widget) const
{
    const QRect& row = item->rect;
    const int left = row.left() + kIconColumnLeft + iconColumnWidth(item, widget) + kTextGapAfterIcons;
    const int shortcutRight = row.right() - kTextRightMargin;
    // The text ends where the shortcut column begins, tabWidth before the right margin, and both
    // areas share that boundary.
    const QRect textArea(QPoint(left, row.top()), QPoint(shortcutRight - item->tabWidth, row.bottom()));
    const QRect shortcutArea(QPoint(textArea.right(), row.top()), QPoint(shortcutRight, row.bottom()));

    QString text = item->text;
    QString shortcut;
    // Qt passes the shortcut after a tab in the text; it is drawn right-aligned in its own area.
    const int tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0) {
        shortcut = text.mid(tab + 1);
        text = text.left(tab);
    }

    int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    flags |= proxy()->styleHint(SH_UnderlineShortcut, item, nullptr) ? Qt::TextShowMnemonic
                                                                      : Qt::TextHideMnemonic;
    QFont font = item->font;
    if (item->menuItemType == QStyleOptionMenuItem::DefaultItem)
        font.setWeight(75);
    painter->setFont(font);

    const auto drawTexts = [&](const QPoint& offset, const QColor& textColor, const QColor& shortcutColor) {
        painter->setPen(textColor);
        painter->drawText(visualRect(item->direction, row, textArea.translated(offset)),
                          flags | int(Qt::AlignLeft), text);
        if (shortcut.isEmpty())
            return;
        painter->setPen(shortcutColor);
        painter->drawText(visualRect(item->direction, row, shortcutArea.translated(offset)),
                          flags | int(Qt::AlignRight), shortcut);
    };

    QColor color = m_attribute.itemTextColor;
    if (!isEnabledRow(item)) {
        color = m_attribute.itemTextEabledColor;
        // Etched look: the text is first drawn 1 pixel down and right in the palette's light
        // colour, then the disabled colour is drawn over it.
        if (!(item->state & State_Selected) && proxy()->styleHint(SH_EtchDisabledText, item, nullptr))
            drawTexts(QPoint(1, 1), item->palette.light().color(), m_attribute.itemTextColor);
    } else if (isHighlighted(item)) {
        color = m_attribute.itemTextSelectColor;
    }
    drawTexts(QPoint(0, 0), color, color);
}

void QTKMenuStyle::drawArrow(const QStyleOptionMenuItem* item, QPainter* painter) const
{
    if (item->menuItemType != QStyleOptionMenuItem::SubMenu)
        return;
    const QRect& row = item->rect;
    // The arrow spans half the row height less 2: a row 24 high gives size 10, a triangle 5 wide
    // and 10 tall with its tip 3 from the right edge.
    const int size = (row.height() - 4) / 2;
    const int middle = row.top() + row.height() / 2;
    const int tip = row.right() - kArrowRightInset;
    QPolygon arrow;
    arrow << QPoint(tip, middle) << QPoint(tip - size / 2, middle - size / 2)
          << QPoint(tip - size / 2, middle + size / 2);
    if (item->direction == Qt::RightToLeft) {
        // Mirrors each point across the row's centre, so the arrow sits at the left edge and
        // points left.
        for (QPoint& point : arrow)
            point.setX(row.left() + row.right() - point.x());
    }
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(isHighlighted(item) ? m_attribute.itemTextSelectColor : m_attribute.itemTextColor);
    painter->drawPolygon(arrow);
}
