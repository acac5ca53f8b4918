#pragma once

#include "QMenuListModel.h"
#include "QTKDialog.h"

#include <QVariant>

#include <vector>

class IBaseChunk;
class QBaseMenuChunk;
class QMenuListDelegate;
class QTKListView;

// A drop-down menu: a frameless, translucent window with a list of entries,
// at most one of them chosen. It hides itself, and says so, when it loses
// the focus; the owner decides what a click on an entry means.
class QBaseSelectMenu : public QTKDialog
{
    Q_OBJECT

public:
    explicit QBaseSelectMenu(QWidget* parent = nullptr);
    ~QBaseSelectMenu() override;

    virtual void addAction(const QString& text, QVariant data, const QString& iconPath);
    virtual void addActions(const QStringList& texts);
    // Fits the entries to the widest title between the text margins.
    virtual void updateMenuWidth();
    void resetControlLocation() override;

    // False for an index beyond the entries.
    bool setIcon(int index, const QString& path);
    void setText(int index, const QString& text);
    // -1 chooses nothing.
    void setSelectedItem(int index);
    int getSelectedItem() const;
    QVariant getItemData(int index) const;
    QString itemText(int index) const;
    int CurrentIndex() const;
    QString CurrentIndexText() const;
    int ActionCount() const;
    void clearActions();
    void setAlignment(Qt::Alignment alignment);
    void setDrawTextMargins(int left, int top, int right, int bottom);
    void setDrawTextMargins(const QMargins& margins);
    void setItemSize(const QSize& size);
    void setMenuMod(bool menu);
    bool isMenuMod() const { return m_menuMode; }
    bool getIsPopupDlg() const { return m_popup; }
    void setIsPopupDlg(bool popup) { m_popup = popup; }

    QTKListView* listView() const { return m_list; }

signals:
    void FocusOut();
    void ItemClicked(int index);

public slots:
    virtual void OnListView(const QModelIndex& index);

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QBaseMenuChunk* entry(int index) const;
    // Room for every entry and the frame around the list.
    void fitToEntries();

    QTKListView* m_list;
    std::vector<IBaseChunk*> m_entries;
    QMenuListModel m_model;
    QMenuListDelegate* m_delegate;
    QSize m_itemSize;
    bool m_menuMode = true;
    bool m_popup = false;
};

// The sort keys of the media pages.
class QSortModeMenu : public QBaseSelectMenu
{
    Q_OBJECT

public:
    using QBaseSelectMenu::QBaseSelectMenu;
};

// The thumbnail sizes of the media pages.
class QSizeModeMenu : public QBaseSelectMenu
{
    Q_OBJECT

public:
    using QBaseSelectMenu::QBaseSelectMenu;
};
