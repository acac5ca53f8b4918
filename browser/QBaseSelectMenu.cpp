/*
 * A frameless, always-on-top popup that lists its entries in a single-column list view over a
 * background picture. It owns its QBaseMenuChunk entries, keeping them in a vector that the model
 * reads through a pointer. Each change to the entries or to the item size resizes the dialog to
 * fit them exactly. A click selects the row and emits its position, and losing the focus emits
 * FocusOut and hides the menu. Selection is kept both in each entry's flag and in the list's
 * current index.
 */
#include "QBaseSelectMenu.h"

#include "QBaseMenuChunk.h"
#include "QBrowserDefine.h"
#include "QInitCtrlStyle.h"
#include "QMenuListDelegate.h"
#include "QTKListView.h"
#include "QTKProjectPath.h"
#include "QTKViewRowData.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QMouseEvent>

#include <algorithm>

namespace {

constexpr int kFrame = 12;
constexpr int kGridBorder = 30;
constexpr int kWidthSlack = 10;
const QSize kDefaultItemSize(100, 32);
const QColor kHoverBackground(237, 244, 255);
const QColor kSelectedBackground(229, 239, 255);

} // namespace

QBaseSelectMenu::QBaseSelectMenu(QWidget* parent)
    : QTKDialog(parent)
    , m_list(new QTKListView(this))
    , m_model(this)
    , m_delegate(new QMenuListDelegate(m_list))
    , m_itemSize(kDefaultItemSize)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(false);

    setBackgroundImage(QTKProjectPath::getResourcePath() + QStringLiteral("/image/common/bg_2.png"), true);
    const rectSize border{kGridBorder, kGridBorder};
    setGridViewInfo(border, border, border, border);
    // The picture's size is no lower bound: the menu fits its entries.
    setMinimumSize(0, 0);

    m_list->setStyleSheet(QStringLiteral("QListView{background:%1;}").arg(QColor(Qt::white).name()));
    m_list->setAttribute(Qt::WA_MacShowFocusRect, false);
    // A click on an entry must not take the focus from the menu, which hides when it loses it.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The model holds only a pointer to m_entries, so it must be detached before any entry is
    // deleted.
    m_model.setDatas(&m_entries);
    m_list->setModel(&m_model);
    m_list->setSourceModel(&m_model);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);

    m_model.setItemBgColor(Qt::white, Qt::white);
    m_model.setHoverBgColor(kHoverBackground, Wat_Browser::kTextColor);
    m_model.setItemTextColor(Wat_Browser::kTextColor, Wat_Browser::kTextColor);
    QInitCtrlStyle::InitFont(m_list, 13, false);

    m_delegate->setSelectedBackgroundColor(kSelectedBackground);
    m_delegate->setSelectTextColor(Wat_Browser::kTextColor);
    m_delegate->setImageDrawType(QTKViewDrawDelegate::DrawNaturalCentre);
    QTKDrawViewRoundedInfo rounded;
    rounded.radius = 5;
    rounded.cornerColor = Qt::white;
    m_delegate->setDrawRoundedInfo(rounded);
    m_delegate->setFont(m_list->font());
    m_list->setItemDelegate(m_delegate);
    m_list->setStyleDelegate(m_delegate);
    connect(m_list, &QAbstractItemView::clicked, this, &QBaseSelectMenu::OnListView);
    // The first item width is the dialog's width less 16; with no entries, fitToEntries then sizes
    // the dialog to that width plus 24 by 24 high.
    setItemSize(QSize(width() - 16, kDefaultItemSize.height()));
}

QBaseSelectMenu::~QBaseSelectMenu()
{
    // Detaching the model first means it never reads through the pointers deleted next.
    m_model.setDatas(nullptr);
    qDeleteAll(m_entries);
}

void QBaseSelectMenu::addAction(const QString& text, QVariant data, const QString& iconPath)
{
    auto* entry = new QBaseMenuChunk;
    entry->SetTitle(text.toStdString());
    entry->setImage(iconPath.toStdString());
    entry->setData(data);
    m_entries.push_back(entry);
    // The dialog and the list are resized before the model refreshes, so the new row lies inside
    // the list's geometry.
    fitToEntries();
    m_model.refresh();
}

void QBaseSelectMenu::addActions(const QStringList& texts)
{
    for (const QString& text : texts) {
        auto* entry = new QBaseMenuChunk;
        entry->SetTitle(text.toStdString());
        m_entries.push_back(entry);
    }
    fitToEntries();
    m_model.refresh();
}

void QBaseSelectMenu::updateMenuWidth()
{
    const QFontMetrics metrics(m_list->font());
    int widest = 0;
    for (int i = 0; i < ActionCount(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(itemText(i)));
    const QMargins margins = m_delegate->drawTextMargins();
    // A widest title of 80 with text margins of 10 and 10 gives an item width of 110, and
    // fitToEntries makes the dialog 134 wide; the height is left as it was.
    m_itemSize.setWidth(margins.left() + widest + margins.right() + kWidthSlack);
    m_model.setItemSize(m_itemSize);
    m_list->setGridSize(m_itemSize);
    fitToEntries();
}

void QBaseSelectMenu::resetControlLocation()
{
    QTKDialog::resetControlLocation();
    // The list is exactly as tall as its rows, and with both scroll bars off nothing is hidden
    // below.
    m_list->setGeometry(kFrame, kFrame, m_itemSize.width(), ActionCount() * m_itemSize.height());
    m_model.setItemSize(m_itemSize);
    m_list->setGridSize(m_itemSize);
}

bool QBaseSelectMenu::setIcon(int index, const QString& path)
{
    QBaseMenuChunk* chosen = entry(index);
    if (!chosen)
        return false;
    chosen->setImage(path.toStdString());
    m_model.refeshRow(index);
    return true;
}

void QBaseSelectMenu::setText(int index, const QString& text)
{
    if (QBaseMenuChunk* chosen = entry(index)) {
        chosen->SetTitle(text.toStdString());
        m_model.refeshRow(index);
    }
}

void QBaseSelectMenu::setSelectedItem(int index)
{
    m_list->clearSelection();
    for (int i = 0; i < ActionCount(); ++i)
        entry(i)->setIsSelected(i == index);
    if (entry(index))
        m_list->setCurrentIndex(m_model.index(index, 0));
    m_list->viewport()->update();
}

int QBaseSelectMenu::getSelectedItem() const
{
    for (int i = 0; i < ActionCount(); ++i) {
        if (entry(i)->isSelected())
            return i;
    }
    // The first flagged entry wins; -1 means no entry is selected.
    return -1;
}

QVariant QBaseSelectMenu::getItemData(int index) const
{
    const QBaseMenuChunk* chosen = entry(index);
    return chosen ? chosen->data() : QVariant();
}

QString QBaseSelectMenu::itemText(int index) const
{
    const QBaseMenuChunk* chosen = entry(index);
    return chosen ? QString::fromStdString(chosen->GetTitle()) : QString();
}

// Without a current index this is -1, and CurrentIndexText then returns an empty string through
// itemText.
int QBaseSelectMenu::CurrentIndex() const { return m_list->currentIndex().row(); }

QString QBaseSelectMenu::CurrentIndexText() const { return itemText(CurrentIndex()); }

int QBaseSelectMenu::ActionCount() const { return int(m_entries.size()); }

void QBaseSelectMenu::clearActions()
{
    // The same steps as the destructor, after which an empty vector is attached again and the
    // dialog shrinks to its frame, 24 by 24 with the default 12-pixel frame.
    m_model.setDatas(nullptr);
    qDeleteAll(m_entries);
    m_entries.clear();
    m_model.setDatas(&m_entries);
    fitToEntries();
}

void QBaseSelectMenu::setAlignment(Qt::Alignment alignment) { m_delegate->setAlignment(alignment); }

void QBaseSelectMenu::setDrawTextMargins(int left, int top, int right, int bottom)
{
    m_delegate->setDrawTextMargins(left, top, right, bottom);
}

void QBaseSelectMenu::setDrawTextMargins(const QMargins& margins) { m_delegate->setDrawTextMargins(margins); }

void QBaseSelectMenu::setItemSize(const QSize& size)
{
    m_itemSize = size;
    m_model.setItemSize(size);
    m_list->setGridSize(size);
    fitToEntries();
}

// Outside menu mode, focus aimed at the list goes to the dialog, whose focus loss is what hides
// it.
void QBaseSelectMenu::setMenuMod(bool menu) { m_list->setFocusProxy(menu ? nullptr : this); }

void QBaseSelectMenu::OnListView(const QModelIndex& index)
{
    // The position comes from the entry behind the clicked index rather than from its row. An
    // index whose entry is not in m_entries gives -1, which clears the selection and is still
    // emitted.
    const auto found = std::find(m_entries.begin(), m_entries.end(), QTKViewRowData::chunk(index));
    const int position = found == m_entries.end() ? -1 : int(found - m_entries.begin());
    setSelectedItem(position);
    emit ItemClicked(position);
}

void QBaseSelectMenu::focusOutEvent(QFocusEvent* event)
{
    QTKDialog::focusOutEvent(event);
    emit FocusOut();
    // Any focus loss closes the menu, such as a click outside it.
    hide();
}

// Accepting the press and double click stops them from reaching the widgets behind the menu.
void QBaseSelectMenu::mousePressEvent(QMouseEvent* event) { event->accept(); }

void QBaseSelectMenu::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

QBaseMenuChunk* QBaseSelectMenu::entry(int index) const
{
    if (index < 0 || index >= ActionCount())
        return nullptr;
    // Every entry is created as a QBaseMenuChunk in addAction or addActions, which makes the cast
    // hold.
    return static_cast<QBaseMenuChunk*>(m_entries[size_t(index)]);
}

void QBaseSelectMenu::fitToEntries()
{
    // Items 120 by 32 with 3 entries make the dialog 144 by 120: the frame adds 12 on each side.
    resize(m_itemSize.width() + 2 * kFrame, ActionCount() * m_itemSize.height() + 2 * kFrame);
    resetControlLocation();
}
