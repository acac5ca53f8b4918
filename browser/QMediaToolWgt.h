/*
 * Declares the thumbnail tool bar: overrides of the preview tool bar's hooks, setters that show a
 * mode without emitting, accessors, the two change signals, and the slots that the constructor
 * wires to the buttons and menus.
 */
#pragma once

#include "QBasePreviewToolWgt.h"
#include "QBrowserDefine.h"

class QBaseSelectMenu;
class QSizeModeMenu;
class QSortModeMenu;
class QTKBaseButton;

// The bar of the thumbnail pages: the search bar with a sort-mode and a
// display-mode button, each dropping down its menu.
class QMediaToolWgt : public QBasePreviewToolWgt
{
    Q_OBJECT

public:
    explicit QMediaToolWgt(QWidget* parent = nullptr);

    void retranslateUi() override;
    void resetControlLocation() override;
    void scanningSet() override;
    void scanFinishedSet() override;

    void setSelectSortMenu(Wat_Browser::ViewSortMode mode, bool ascending);
    void setSelectSizeMenu(Wat_Browser::ViewSizeMode mode);
    // The chosen key shows its order arrow; no key, no arrow.
    void updateSortMenu();

    QTKBaseButton* sortButton() const { return m_sortButton; }
    QTKBaseButton* sizeButton() const { return m_sizeButton; }
    QSortModeMenu* sortMenu() const { return m_sortMenu; }
    QSizeModeMenu* sizeMenu() const { return m_sizeMenu; }
    Wat_Browser::ViewSortMode sortMode() const { return m_sortMode; }
    bool sortAscending() const { return m_ascending; }
    Wat_Browser::ViewSizeMode sizeMode() const { return m_sizeMode; }

signals:
    // Emitted only by actForSortMenu and actForSizeMenu, after a user's choice in a menu.
    void emitSortModelChange(Wat_Browser::ViewSortMode mode, bool ascending);
    void emitSizeModelChange(Wat_Browser::ViewSizeMode mode);

public slots:
    void popSortMenu();
    void resetSortMenu();
    void actForSortMenu(int index);
    void popSizeMenu();
    void resetSizeMenu();
    void actForSizeMenu(int index);

private:
    void InitMenu();
    void setMenuTexts();
    // Static, so the same code serves both the sort pair and the size pair.
    static void popMenu(QBaseSelectMenu* menu, QTKBaseButton* button);
    static void resetMenu(QBaseSelectMenu* menu, QTKBaseButton* button);
    static int entryOf(const QBaseSelectMenu* menu, int data);

    QTKBaseButton* m_sizeButton;
    QTKBaseButton* m_sortButton;
    QSortModeMenu* m_sortMenu;
    QSizeModeMenu* m_sizeMenu;
    // With no sort key at first, updateSortMenu draws no arrow until a key is chosen.
    bool m_ascending = true;
    Wat_Browser::ViewSortMode m_sortMode = Wat_Browser::SortNone;
    Wat_Browser::ViewSizeMode m_sizeMode = Wat_Browser::SizeMedium;
};
