/*
 * Builds the thumbnail pages' tool bar on top of the preview tool bar. Two image buttons at the
 * right edge each drop down a select menu: one for the sort key, one for the thumbnail size. A
 * button click goes to popMenu, a menu's loss of focus goes to resetMenu, and an entry click goes
 * to actForSortMenu or actForSizeMenu, which store the mode and emit it. Each entry carries its
 * Wat_Browser mode as item data, and entryOf and the act slots read that data back. A scan resets
 * both menus and disables the buttons until scanFinishedSet.
 */
#include "QMediaToolWgt.h"

#include "QBaseSelectMenu.h"
#include "QTKBaseButton.h"
#include "QTKProjectPath.h"

#include <QCursor>

namespace {

// Pixels between the bar's right edge and the size button, and between the two buttons.
constexpr int kMediaButtonGap = 20;
constexpr Qt::Alignment kEntryAlignment = Qt::AlignLeft | Qt::AlignVCenter;

QString recoveryPicture(const char* name)
{
    return QTKProjectPath::getResourcePath() + QStringLiteral("/image/MainWgt/Recovery/") + QLatin1String(name);
}

QTKBaseButton* menuButton(QWidget* parent, const char* picture)
{
    auto* button = new QTKBaseButton(parent);
    button->setButtonImage(recoveryPicture(picture), true);
    return button;
}

} // namespace

// InitMenu must run before retranslateUi, which renames entries by index and so needs them added.
QMediaToolWgt::QMediaToolWgt(QWidget* parent)
    : QBasePreviewToolWgt(parent)
    , m_sizeButton(menuButton(this, "btn_layout.png"))
    , m_sortButton(menuButton(this, "btn_sort.png"))
    , m_sortMenu(new QSortModeMenu(this))
    , m_sizeMenu(new QSizeModeMenu(this))
{
    InitMenu();
    connect(m_sizeButton, &QAbstractButton::clicked, this, &QMediaToolWgt::popSizeMenu);
    connect(m_sortButton, &QAbstractButton::clicked, this, &QMediaToolWgt::popSortMenu);
    retranslateUi();
}

// Entry order fixes the indices that retranslateUi uses: sort 0 Name, 1 Size; size 0 Large, 1
// Medium, 2 Small.
void QMediaToolWgt::InitMenu()
{
    m_sortMenu->setItemSize(QSize(100, 32));
    m_sortMenu->setAlignment(kEntryAlignment);
    // The left margin of 31 holds the tick that the menu delegate draws for the chosen entry, and
    // the right margin of 30 holds the order arrow after the text. The size menu shows no arrow,
    // so its right margin is only 5.
    m_sortMenu->setDrawTextMargins(31, 0, 30, 0);
    m_sortMenu->addAction(tr("Name"), Wat_Browser::SortByName, QString());
    m_sortMenu->addAction(tr("Size"), Wat_Browser::SortBySize, QString());
    m_sortMenu->updateMenuWidth();
    // A loss of focus goes through resetMenu, so that after a click elsewhere the next button
    // click opens the menu again.
    connect(m_sortMenu, &QBaseSelectMenu::FocusOut, this, &QMediaToolWgt::resetSortMenu);
    connect(m_sortMenu, &QBaseSelectMenu::ItemClicked, this, &QMediaToolWgt::actForSortMenu);

    m_sizeMenu->setItemSize(QSize(190, 32));
    m_sizeMenu->setAlignment(kEntryAlignment);
    m_sizeMenu->setDrawTextMargins(31, 0, 5, 0);
    m_sizeMenu->addAction(tr("Large Thumbnail View"), Wat_Browser::SizeLarge, QString());
    m_sizeMenu->addAction(tr("Medium Thumbnail View"), Wat_Browser::SizeMedium, QString());
    m_sizeMenu->addAction(tr("Small Thumbnail View"), Wat_Browser::SizeSmall, QString());
    m_sizeMenu->updateMenuWidth();
    connect(m_sizeMenu, &QBaseSelectMenu::FocusOut, this, &QMediaToolWgt::resetSizeMenu);
    connect(m_sizeMenu, &QBaseSelectMenu::ItemClicked, this, &QMediaToolWgt::actForSizeMenu);
}

void QMediaToolWgt::retranslateUi()
{
    QBasePreviewToolWgt::retranslateUi();
    m_sortButton->setToolTip(tr("Sort mode"));
    m_sizeButton->setToolTip(tr("Display mode"));
    m_sortMenu->setText(0, tr("Name"));
    m_sortMenu->setText(1, tr("Size"));
    m_sizeMenu->setText(0, tr("Large Thumbnail View"));
    m_sizeMenu->setText(1, tr("Medium Thumbnail View"));
    m_sizeMenu->setText(2, tr("Small Thumbnail View"));
    m_sortMenu->updateMenuWidth();
    m_sizeMenu->updateMenuWidth();
}

// Example: bar 400x40, buttons 24x24: the size button lands at x=400-20-24=356, y=20-12=8, and the
// sort button at x=356-20-24=312.
void QMediaToolWgt::resetControlLocation()
{
    QBasePreviewToolWgt::resetControlLocation();
    m_sizeButton->move(width() - kMediaButtonGap - m_sizeButton->width(), height() / 2 - m_sizeButton->height() / 2);
    m_sortButton->move(m_sizeButton->x() - kMediaButtonGap - m_sortButton->width(), height() / 2 - m_sortButton->height() / 2);
}

// The menus are put back to Medium and Name ascending through the setters, which emit nothing.
void QMediaToolWgt::scanningSet()
{
    QBasePreviewToolWgt::scanningSet();
    setSelectSizeMenu(Wat_Browser::SizeMedium);
    setSelectSortMenu(Wat_Browser::SortByName, true);
    m_sizeButton->setEnabled(false);
    m_sortButton->setEnabled(false);
}

void QMediaToolWgt::scanFinishedSet()
{
    QBasePreviewToolWgt::scanFinishedSet();
    m_sizeButton->setEnabled(true);
    m_sortButton->setEnabled(true);
}

void QMediaToolWgt::setSelectSortMenu(Wat_Browser::ViewSortMode mode, bool ascending)
{
    m_sortMenu->setSelectedItem(entryOf(m_sortMenu, mode));
    m_sortMode = mode;
    m_ascending = ascending;
    updateSortMenu();
}

void QMediaToolWgt::setSelectSizeMenu(Wat_Browser::ViewSizeMode mode)
{
    m_sizeMenu->setSelectedItem(entryOf(m_sizeMenu, mode));
    m_sizeMode = mode;
}

void QMediaToolWgt::updateSortMenu()
{
    for (int i = 0; i < m_sortMenu->ActionCount(); ++i)
        m_sortMenu->setIcon(i, QString());
    if (m_sortMode == Wat_Browser::SortNone)
        return;
    m_sortMenu->setIcon(m_sortMenu->getSelectedItem(),
                        recoveryPicture(m_ascending ? "order_flag_up.png" : "order_flag_down.png"));
}

void QMediaToolWgt::popSortMenu() { popMenu(m_sortMenu, m_sortButton); }

void QMediaToolWgt::resetSortMenu() { resetMenu(m_sortMenu, m_sortButton); }

// Example: from Name ascending, choosing Name gives Name descending; then choosing Size gives Size
// descending, the order carried over.
void QMediaToolWgt::actForSortMenu(int index)
{
    const auto mode = Wat_Browser::ViewSortMode(m_sortMenu->getItemData(index).toInt());
    // The key already in use turns the order round; another key keeps it.
    if (mode == m_sortMode)
        m_ascending = !m_ascending;
    m_sortMode = mode;
    m_sortMenu->setSelectedItem(index);
    updateSortMenu();
    emit emitSortModelChange(mode, m_ascending);
}

void QMediaToolWgt::popSizeMenu() { popMenu(m_sizeMenu, m_sizeButton); }

void QMediaToolWgt::resetSizeMenu() { resetMenu(m_sizeMenu, m_sizeButton); }

void QMediaToolWgt::actForSizeMenu(int index)
{
    m_sizeMode = Wat_Browser::ViewSizeMode(m_sizeMenu->getItemData(index).toInt());
    m_sizeMenu->setSelectedItem(index);
    emit emitSizeModelChange(m_sizeMode);
}

// The popup flag tracks whether the menu is open. The menu is centred on the button and starts 2
// pixels below the button's top. Example: button at x=312, 24 wide, menu 100 wide:
// x=312-(100-24)/2=274.
void QMediaToolWgt::popMenu(QBaseSelectMenu* menu, QTKBaseButton* button)
{
    // The click that closes a menu does not open it again.
    if (menu->getIsPopupDlg()) {
        menu->setIsPopupDlg(false);
        return;
    }
    menu->setIsPopupDlg(true);
    const QPoint buttonTopLeft = button->mapToGlobal(QPoint(0, 0));
    menu->move(buttonTopLeft.x() - (menu->width() - button->width()) / 2, buttonTopLeft.y() + 2);
    menu->raise();
    menu->show();
    menu->activateWindow();
    menu->setFocus(Qt::OtherFocusReason);
}

void QMediaToolWgt::resetMenu(QBaseSelectMenu* menu, QTKBaseButton* button)
{
    // The bounds are strict, so a cursor on the button's border counts as off the button.
    const QPoint cursor = QCursor::pos();
    const QPoint topLeft = button->mapToGlobal(QPoint(0, 0));
    const bool onButton = topLeft.x() < cursor.x() && cursor.x() < topLeft.x() + button->width()
        && topLeft.y() < cursor.y() && cursor.y() < topLeft.y() + button->height();
    // On the button, its own click is still to come and closes the menu for good.
    if (!onButton)
        menu->setIsPopupDlg(false);
}

// Gives the first entry whose data equals data, or -1 when none does.
int QMediaToolWgt::entryOf(const QBaseSelectMenu* menu, int data)
{
    for (int i = 0; i < menu->ActionCount(); ++i) {
        if (menu->getItemData(i).toInt() == data)
            return i;
    }
    return -1;
}
