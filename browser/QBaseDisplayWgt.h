#pragma once

#include "QCheckAllWalk.h"
#include "QTKWidget.h"

#include <QList>
#include <QModelIndex>

#include <memory>
#include <vector>

class IBaseChunk;
class QBaseIOSFileNode;
class QBasePreviewToolWgt;
class QPlayerDialog;
class QScanDataEmptyWgt;
class QTKBaseSortModel;
class QTKListView;
class QTreeNode;

// The base of every category view of the backup preview: it holds the
// category's node tree, counts and sizes its items and the checked ones,
// forwards the check-all and search controls of its tool bars and shows an
// empty view when the category has no data, and plays video and audio items
// in its attachment player. The preview page talks to each view only through
// the virtual operations below.
class QBaseDisplayWgt : public QTKWidget
{
    Q_OBJECT

public:
    QBaseDisplayWgt(int type, QWidget* parent = nullptr);
    ~QBaseDisplayWgt() override;

    // The view of one category (a Wat_Ui::typeClassify bit) as a child of
    // parent; null for a value that names no category.
    static QBaseDisplayWgt* DisplayWgtFactory(int type, QWidget* parent);

    int getType() const;
    void setTempPath(const QString& path);
    QString tempPath() const;
    void setPlayListViewAndSortModel(QTKListView* view, QTKBaseSortModel* sortModel);
    // The second tool bar is only kept with a first one.
    void setToolWgt(QBasePreviewToolWgt* first, QBasePreviewToolWgt* second);
    // Every item of the category in one walk of its tree, then the views
    // through setAllItemCheckState, which need not walk their rows.
    // Ticks or unticks every item: the count is the tick's at once, the
    // nodes are set a slice at a time, and emitItemCheckState follows the last
    // of a tick that did not end within this call.
    void setCheckAllNode(bool checked);
    bool checkAllUnderWay() const { return m_checkAll.isActive(); }
    // Sets the rest of a tick under way now: for a holder that reads the
    // tree's checks at once (an export).
    void finishCheckAll() { m_checkAll.finish(); }
    bool isExportView() const;
    QBaseIOSFileNode* rootNode() const;
    // The root for a holder that may outlive the view or its next scan (the
    // export start page): the next scan starts under a new root, and this one
    // goes with its last holder.
    std::shared_ptr<QBaseIOSFileNode> shareRootNode() const;
    // With true the view owns the trees it is fed (the preview page hands over
    // what its scan parsed) and frees them with the root they hang under;
    // otherwise they stay the caller's. Set it before the view is fed.
    void setOwnsData(bool owns);
    QPlayerDialog* playerDialog() const;

    virtual void scanningSet();
    virtual void scanFinishedSet();
    virtual void resetData();
    virtual int getFileCount();
    virtual int getFileCheckedCount();
    virtual long long getFileSize();
    virtual long long getFileCheckedSize();
    virtual void addDataNode(QTreeNode* node);
    // Trees that arrived together: a view that announces rows does so once for them.
    virtual void addDataNodes(const std::vector<QTreeNode*>& nodes);
    // Grows one of the view's lists that lacks room for more rows; false when
    // none did. A caller that adds many rows grows them ahead, a step each.
    virtual bool makeRoomAhead(size_t more);
    virtual void retranslateUi();
    void resetControlLocation() override;
    virtual void showExportView(bool exportView);
    virtual void setCheckboxEnable(bool enable);
    virtual QTreeNode* getValidRootNode() const;
    virtual void setDataCatagorys(const QList<unsigned long long>& categories);
    // The views show the items' states after a tick of the category: every
    // item's, or each its own (PartlyChecked) where the user changed some
    // while the tick walked.
    virtual void setAllItemCheckState(int state);
    virtual void itemCheckChange(bool refresh = true);
    virtual void OnCheckAllValidItem(bool checked);
    virtual void clickListViewItemCheck(const QModelIndex& index, int state);
    // Plays the playable item of a row of the play list; false when nothing plays.
    virtual bool PlayIndex(const QModelIndex& index);
    // Shows the player with the node; the first play waits until the window closes.
    virtual void PlayChunk(IBaseChunk* chunk);
    // The neighbouring playable row of the play list, wrapping at either end.
    virtual void OnBtnPreVideo();
    virtual void OnBtnNextVideo();
    virtual void OnChangeCheckedState(bool checked);
    virtual void OnSearchChange(QString text);
    virtual void clickSearchCheck(bool checked);
    virtual void refreshSearchCheckState();
    virtual void refreshCheckedSize();
    virtual void showEmptyWgt(bool show);

signals:
    // The category's check state after a change: 0 none, 1 some, 2 all.
    void emitItemCheckState(int state);

protected:
    QBasePreviewToolWgt* firstToolWgt() const;
    QBasePreviewToolWgt* secondToolWgt() const;
    QScanDataEmptyWgt* emptyWgt() const;
    const QList<unsigned long long>& dataCatagorys() const;
    // 2 when every file of the node is checked (also when it has none), 1 when some are, else 0.
    static int derivedCheckState(const QTreeNode& node);
    // While a tick of the whole category walks on, the root's checked files
    // once it ends, with what the user changed meanwhile; -1 when no tick
    // walks. The nodes' own counts hold only what it set so far.
    int checkedOnceTicked() const { return m_checkAll.checkedFilesOnceWalked(); }
    // The state an item (a child of the root) holds once a tick under way ends.
    int stateOnceTicked(const QTreeNode& item) const { return m_checkAll.stateOnceWalked(item); }

private:
    void playNeighbour(int step);
    void onCheckAllWalked();
    std::shared_ptr<QBaseIOSFileNode> makeRoot() const;

    const int m_type;
    QString m_tempPath;
    bool m_ownsData = false;
    std::shared_ptr<QBaseIOSFileNode> m_root;
    QScanDataEmptyWgt* m_empty;
    QBasePreviewToolWgt* m_firstTool = nullptr;
    QBasePreviewToolWgt* m_secondTool = nullptr;
    QTKListView* m_playList = nullptr;
    QTKBaseSortModel* m_playSortModel = nullptr;
    std::unique_ptr<QPlayerDialog> m_player;
    bool m_exportView = false;
    // The file items and their bytes: of every item, kept as they arrive, and of the checked ones.
    struct FileTotals
    {
        int count = 0;
        long long size = 0;
    };
    FileTotals m_whole;
    FileTotals m_checked;
    QList<unsigned long long> m_categories;
    QCheckAllWalk m_checkAll{[this] { onCheckAllWalked(); }, this};
};
