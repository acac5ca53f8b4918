#pragma once

#include "QBaseDisplayWgt.h"
#include "QBrowserDefine.h"

#include <vector>

class IBaseChunk;
class QAppFileSortModel;
class QAppMediaModel;
class QMediaToolWgt;
class QPlayIconListDelegate;
class QTKScrollBar;
class QTKViewImageRegistry;
class QTreeRefreshThread;

// The thumbnail page of a media category: a media tool bar over a grid of the
// category's files. Thumbnails are made by a refresh worker for the cells that
// are painted; the first rows of a scan are made as they arrive.
class QBaseMediaWgt : public QBaseDisplayWgt
{
    Q_OBJECT

public:
    // Rows shown at once as they arrive, and rows whose thumbnails are made then.
    static constexpr int kShownAtOnce = 29;
    static constexpr int kMadeAtOnce = 40;

    explicit QBaseMediaWgt(int type, QWidget* parent = nullptr);
    ~QBaseMediaWgt() override;

    void scanningSet() override;
    void scanFinishedSet() override;
    void resetData() override;
    void addDataNode(QTreeNode* node) override;
    bool makeRoomAhead(size_t more) override;
    void resetControlLocation() override;
    void showExportView(bool exportView) override;
    void setAllItemCheckState(int state) override;
    void clickListViewItemCheck(const QModelIndex& index, int state) override;
    void OnSearchChange(QString text) override;
    void clickSearchCheck(bool checked) override;

    QTKListView* listView() const { return m_view; }
    QAppFileSortModel* sortModel() const { return m_sortModel; }
    QAppMediaModel* model() const { return m_model; }
    QPlayIconListDelegate* delegate() const { return m_delegate; }
    QMediaToolWgt* toolWgt() const { return m_tool; }
    QTreeRefreshThread* refreshThread() const { return m_refresh; }
    QTKViewImageRegistry* imageRegistry() const { return m_images; }

public slots:
    void onSortModelChange(Wat_Browser::ViewSortMode mode, bool descending);
    void onSizeModelChange(Wat_Browser::ViewSizeMode mode);
    void listPaintIndex(const QModelIndex& index);
    void RefreshTreeIndex(IBaseChunk* chunk);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void InitListView();
    void creatTreeRefreshThread();
    void setCheckboxImages(bool shown);

    std::vector<IBaseChunk*> m_rows;
    QTKViewImageRegistry* m_images;
    QTKListView* m_view;
    QAppFileSortModel* m_sortModel;
    QAppMediaModel* m_model;
    QPlayIconListDelegate* m_delegate;
    QTKScrollBar* m_scrollBar;
    QMediaToolWgt* m_tool;
    QTreeRefreshThread* m_refresh = nullptr;
    int m_addedCount = 0;
    bool m_allLoaded = false;
};

class QAppStickerWgt : public QBaseMediaWgt
{
    Q_OBJECT

public:
    using QBaseMediaWgt::QBaseMediaWgt;
};

class QAppVideoWgt : public QBaseMediaWgt
{
    Q_OBJECT

public:
    using QBaseMediaWgt::QBaseMediaWgt;
};

class QAppAudioWgt : public QBaseMediaWgt
{
    Q_OBJECT

public:
    using QBaseMediaWgt::QBaseMediaWgt;
};

class QAppImageWgt : public QBaseMediaWgt
{
    Q_OBJECT

public:
    using QBaseMediaWgt::QBaseMediaWgt;
};
