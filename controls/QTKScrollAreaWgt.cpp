/*
 * Builds, once in the constructor, a scroll area holding a content widget. The content widget's
 * box layout wraps an inner list layout between optional spacers, all running in one direction.
 * Items are added to and taken from that inner list only, so indexes and counts never include the
 * spacers. Removing or clearing items takes their parent away without deleting them.
 */
#include "QTKScrollAreaWgt.h"

#include <QBoxLayout>
#include <QScrollArea>
#include <QSpacerItem>

namespace {

// The gap between items in vertical lists; horizontal lists have none.
constexpr int kVerticalItemSpacing = 12;

QPalette paletteWithWindow(const QColor& color)
{
    QPalette palette;
    palette.setColor(QPalette::All, QPalette::Window, color);
    return palette;
}

QBoxLayout* boxLayout(bool horizontal, QWidget* parent)
{
    return new QBoxLayout(horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, parent);
}

} // namespace

class QTKScrollAreaWgtPrivate
{
public:
    void InitLayout(QTKScrollAreaWgt::Direction direction);

    QBoxLayout* mainLayout = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* contentWidget = nullptr;
    QBoxLayout* contentLayout = nullptr;
    QBoxLayout* listLayout = nullptr;
    QSpacerItem* leadingSpacer = nullptr;
    QSpacerItem* trailingSpacer = nullptr;
    QTKScrollAreaWgt* owner = nullptr;
};

void QTKScrollAreaWgtPrivate::InitLayout(QTKScrollAreaWgt::Direction direction)
{
    // Odd values are horizontal: 5 and 9 give true, 6 and 10 give false.
    const bool horizontal = direction & 1;

    mainLayout = boxLayout(horizontal, owner);
    mainLayout->setObjectName("m_mainLayout");
    mainLayout->setContentsMargins(0, 0, 0, 0);
    if (!horizontal)
        mainLayout->setSpacing(0);

    scrollArea = new QScrollArea(owner);
    scrollArea->setObjectName("m_scrollArea");
    scrollArea->setWidgetResizable(true);
    scrollArea->setFrameStyle(0);
    // Made without a parent; the setWidget call at the end puts it into the scroll area.
    contentWidget = new QWidget;
    contentWidget->setObjectName("m_scrollAreaWidget");
    contentWidget->setPalette(paletteWithWindow(Qt::white));
    if (horizontal) {
        scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        scrollArea->setMouseTracking(true);
        scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scrollArea->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        contentWidget->setMouseTracking(true);
    }
    mainLayout->addWidget(scrollArea);

    contentLayout = boxLayout(horizontal, contentWidget);
    contentLayout->setObjectName(horizontal ? "m_contentLayout" : "m_centreLayout");
    contentLayout->setContentsMargins(0, 0, 0, 0);
    // Made without a parent; the addLayout call below makes the content layout its owner.
    listLayout = boxLayout(horizontal, nullptr);
    listLayout->setObjectName("m_listLayout");
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(horizontal ? 0 : kVerticalItemSpacing);

    const auto spacer = [horizontal] {
        return horizontal ? new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum)
                          : new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    };
    const bool packedAtStart = direction == QTKScrollAreaWgt::HorizontalAtStart
                               || direction == QTKScrollAreaWgt::VerticalAtStart;
    const bool packedAtEnd = direction == QTKScrollAreaWgt::HorizontalAtEnd
                             || direction == QTKScrollAreaWgt::VerticalAtEnd;
    // A start-packed list has no leading spacer and an end-packed one no trailing spacer; any
    // other value gets both and is centred. VerticalAtStart (6) has only a trailing spacer, which
    // pushes the items to the top.
    if (!packedAtStart) {
        leadingSpacer = spacer();
        contentLayout->addItem(leadingSpacer);
    }
    contentLayout->addLayout(listLayout);
    if (!packedAtEnd) {
        trailingSpacer = spacer();
        contentLayout->addItem(trailingSpacer);
    }
    scrollArea->setWidget(contentWidget);
}

QTKScrollAreaWgt::QTKScrollAreaWgt(Direction direction, QWidget* parent)
    : QTKWidget(parent, DrawFixed)
    , d(new QTKScrollAreaWgtPrivate)
{
    // The owner must be set first, since the layouts and the scroll area are parented to it.
    d->owner = this;
    d->InitLayout(direction);
}

QTKScrollAreaWgt::QTKScrollAreaWgt(QWidget* parent)
    : QTKScrollAreaWgt(VerticalAtStart, parent)
{
}

QTKScrollAreaWgt::~QTKScrollAreaWgt()
{
    delete d;
}

QScrollArea* QTKScrollAreaWgt::scrollArea() const
{
    return d->scrollArea;
}

// Returns the inner list layout, not the outer one, so callers add items where the spacers keep
// them packed.
QBoxLayout* QTKScrollAreaWgt::wgtMainLayout() const
{
    return d->listLayout;
}

void QTKScrollAreaWgt::setScrollAreaColor(QColor color)
{
    d->contentWidget->setPalette(paletteWithWindow(color));
}

void QTKScrollAreaWgt::addItemWgt(QWidget* item)
{
    if (!item)
        return;
    item->setParent(d->contentWidget);
    d->listLayout->addWidget(item);
}

void QTKScrollAreaWgt::removeItemWgt(QWidget* item)
{
    if (!item)
        return;
    // Qt hides a widget when its parent changes, so a removed item must be shown again if it is
    // reused.
    item->setParent(nullptr);
    d->listLayout->removeWidget(item);
}

QWidget* QTKScrollAreaWgt::getItmeWgt(int index) const
{
    QLayoutItem* item = d->listLayout->itemAt(index);
    // An out-of-range index or an entry that holds no widget gives null.
    return item ? item->widget() : nullptr;
}

int QTKScrollAreaWgt::getItemWgtIndex(QWidget* item) const
{
    // Gives -1 for a widget that is not in the list.
    return d->listLayout->indexOf(item);
}

int QTKScrollAreaWgt::count() const
{
    return d->listLayout->count();
}

void QTKScrollAreaWgt::clearAll()
{
    // takeAt(0) returns null once the list is empty, which ends the loop; only the layout items
    // are deleted.
    while (QLayoutItem* item = d->listLayout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->setParent(nullptr);
        delete item;
    }
}
