/*
 * A proxy style that takes over push-button drawing only while a strip image is set. It cuts the
 * strip into four equal cells, picks one from the button's state, paints it, then draws a round
 * count badge on the button's top-right corner. Other controls, and buttons with no image set, go
 * to the base style. The image and the nine-slice flag sit in one private record used for every
 * widget drawn with this style.
 */
#include "QDelegateStyleWidget.h"

#include "QBaseImageDraw.h"
#include "QTKStyleButton.h"

#include <QPainter>
#include <QStyleOption>

namespace {

// The strip is split into this many equal-width cells.
constexpr int kStateCells = 4;
constexpr int kTagTextPadding = 6;
// Counts from this value up show as "99+".
constexpr int kTagOverflow = 100;

enum StripCell { CellNormal = 0, CellHover = 1, CellPressed = 2, CellDisabled = 3 };

StripCell cellFor(QStyle::State state)
{
    // Tested in this order, so a pressed button under the pointer gets the hover cell. The
    // disabled cell is chosen only when none of the three flags is set.
    if (state.testFlag(QStyle::State_MouseOver))
        return CellHover;
    if (state.testFlag(QStyle::State_Sunken))
        return CellPressed;
    if (state.testFlag(QStyle::State_Enabled))
        return CellNormal;
    return CellDisabled;
}

} // namespace

struct QDelegateStyleWidget::Private
{
    QImage current;
    bool nineSlice = false;
};

QDelegateStyleWidget::QDelegateStyleWidget()
    : d(std::make_unique<Private>())
{
}

QDelegateStyleWidget::~QDelegateStyleWidget() = default;

void QDelegateStyleWidget::setCurrentImage(const QImage& image) { d->current = image; }
QImage QDelegateStyleWidget::currentImage() const { return d->current; }
void QDelegateStyleWidget::setNineSlice(bool nineSlice) { d->nineSlice = nineSlice; }
bool QDelegateStyleWidget::nineSlice() const { return d->nineSlice; }

QString QDelegateStyleWidget::digitalTagText(int count)
{
    return count < kTagOverflow ? QString::number(count) : QStringLiteral("99+");
}

void QDelegateStyleWidget::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                       const QWidget* widget) const
{
    // Elements other than push buttons, and any element drawn while no image is set, go to the
    // base style.
    if (element == CE_PushButton && !d->current.isNull()) {
        DrawButton(option, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void QDelegateStyleWidget::DrawButton(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    // Only button options of version 1 or later are drawn; any other option draws nothing.
    if (!option || option->type != QStyleOption::SO_Button || option->version < 1)
        return;
    // The badge goes last so it lies over the background.
    DrawBackground(option, painter, widget);
    DrawBottonText(option, painter, widget);
    DrawDigitalTag(option, painter, widget);
}

void QDelegateStyleWidget::DrawBackground(const QStyleOption* option, QPainter* painter, const QWidget*) const
{
    // A 320-pixel strip gives 80-wide cells, with the hover cell at x 80. A strip under 4 pixels
    // wide draws nothing.
    const int cellWidth = d->current.width() / kStateCells;
    if (cellWidth <= 0)
        return;
    QImage cell = d->current.copy(cellWidth * cellFor(option->state), 0, cellWidth, d->current.height());
    // The cell gets the strip's ratio so it draws at the same scale.
    cell.setDevicePixelRatio(d->current.devicePixelRatio());
    painter->save();
    QBaseImageDraw::drawBtnImageBg(*painter, option->rect, cell, d->nineSlice);
    painter->restore();
}

void QDelegateStyleWidget::DrawBottonText(const QStyleOption*, QPainter*, const QWidget*) const {}

void QDelegateStyleWidget::DrawDigitalTag(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* button = qobject_cast<const QTKStyleButton*>(widget);
    // Zero or negative counts draw no badge.
    if (!button || button->getDigitaTag() <= 0)
        return;
    const QString text = digitalTagText(button->getDigitaTag());
    QFont font = button->font();
    font.setPixelSize(button->getTagPixelSize());

    // When the configured size is not positive, the measured text plus 6 pixels each way is used
    // instead.
    QSize size = button->getTagDrawSize();
    if (size.width() <= 0 || size.height() <= 0)
        size = QFontMetrics(font).boundingRect(QRect(), Qt::TextSingleLine, text).size()
               + QSize(kTagTextPadding, kTagTextPadding);
    // A square of the larger side makes the ellipse a circle.
    const int diameter = qMax(size.width(), size.height());
    // The offset's components are crossed: (2, -2) moves the tag 2 left and 2 down.
    const QPoint offset = button->getTagPosOffset();
    // Centres the badge on the corner: with rect right 99, top 0, a size of 18×14 and no offset,
    // this gives x 90, y -7 and diameter 18.
    const QRect tag(option->rect.right() - (size.width() + 1) / 2 + offset.y(),
                    option->rect.top() - (size.height() + 1) / 2 + offset.x(), diameter, diameter);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(button->getTagBgColor());
    painter->drawEllipse(tag);
    painter->setFont(font);
    painter->setPen(button->getTagTextColor());
    painter->drawText(tag, Qt::AlignCenter, text);
    painter->restore();
}
