#pragma once

#include "QBaseOperateWgt.h"
#include "QEngineDefine.h"
#include "QExportedSize.h"
#include "QPreviewTrees.h"

#include <QList>
#include <QMap>
#include <QModelIndex>

#include <deque>
#include <map>
#include <utility>
#include <vector>

class IBaseChunk;
class QBaseDisplayWgt;
class QLabel;
class QProgressIndicator;
class QRecoveryTypeDelegate;
class QRecoveryTypeModel;
class QScanDataEmptyWgt;
class QScanManager;
class QTKBaseButton;
class QTKBaseSortModel;
class QTKCheckBox;
class QTKTableView;
class QTimer;
class QTreeNode;
class QWaitIndicatorDlgEx;

// The page that scans one backup and shows what it holds, category by
// category, before the user restores or exports it: the category list with
// counts on the left, the chosen category's view on the right, the totals
// below and one decision button.
class QBackupPreviewWgt : public QBaseOperateWgt
{
    Q_OBJECT

public:
    explicit QBackupPreviewWgt(QWidget* parent = nullptr);
    ~QBackupPreviewWgt() override;

    // true: export mode with check boxes and totals of the choice; false: restore mode.
    void showRecoveryModel(bool exportMode);
    // Keeps the size and makes the backup's private cache folder.
    void setBackupFileInfo(QString backupPath, long long size);
    void StartScanSet(bool scanning);
    // An empty password: a plain backup. False when the scan did not start;
    // the page then leaves its scanning state and tells the user.
    bool startScan(QString backupPath, QString tempPath, QString password);
    void getSelectDatas(QMap<Wat_Ui::typeClassify, QTreeNode*>& datas);
    // The same roots, held: they outlive the next scan and the page.
    void shareSelectDatas(QPreviewTrees& datas);
    // Stops the scan and lets the scanned trees go (a holder of shared roots
    // keeps its own); the next preview starts with StartScanSet(true).
    void ReleaseScanData();
    void retranslateUi();
    // Stops a running scan: the page says it stopped and stays usable.
    void StopOperate();
    void showWorkDlg(Wat_Ui::RecoveryType type);
    void showWorkDlg(Wat_Ui::typeClassify type);
    QBaseDisplayWgt* getDisplayWgt(Wat_Ui::typeClassify type) const;
    void setItemCheckable(bool checkable);
    void showEmptyWgt(bool show);
    void showWaitScanWgt(bool show);
    // "Loading backup...", with how far the scan is once it says.
    void showLoadingText();

    void updateToChange() override;
    void resetControlLocation() override;

    QString cacheFolder() const { return m_cacheFolder; }
    QTKCheckBox* headerCheckBox() const { return m_checkApp; }
    QLabel* appNameLabel() const { return m_appName; }
    QLabel* sizeLabel() const { return m_sizeLabel; }
    QLabel* selectLabel() const { return m_selectLabel; }
    QTKBaseButton* restoreButton() const { return m_btnRestore; }
    QTKBaseButton* exportButton() const { return m_btnExport; }
    QTKTableView* categoryTable() const { return m_tableView; }
    QTKBaseSortModel* sortModel() const { return m_sortModel; }
    QRecoveryTypeDelegate* rowDelegate() const { return m_delegate; }
    QWaitIndicatorDlgEx* waitDialog() const { return m_waitDlg; }
    // Beside the decision button while the scan still reads the backup.
    QLabel* scanStatusLabel() const { return m_scanStatus; }
    // After the scan: how many files the backup could not give, when any.
    QLabel* filesLeftOutLabel() const { return m_filesLeftOut; }
    QScanDataEmptyWgt* emptyView() const { return m_emptyWgt; }
    QBaseDisplayWgt* currentDisplayWgt() const { return m_currentWgt; }
    QScanManager* scanManager() const { return m_scanManager; }

signals:
    void emitBtnRestore();
    void emitBtnExport();
    // The backup's chat data was found damaged while it was read.
    void emitBackupDamaged();
    // The scan's end is shown: every tree it handed over is in its view.
    void emitScanShown();

public slots:
    // A tree the scan handed over: it waits in line and reaches its view
    // with the next slice of arrivals.
    void ScanFileInfo(int type, QTreeNode* node);
    // The page finishes once every tree in line has reached its view.
    void onScanFinish();
    // How far the scan is: the wait dialog says it.
    void onScanProgress(float percent);
    void onSelectTypeChnage(QModelIndex index);
    void onBtnBack();
    void onBtnRestore();
    void onBtnExport();
    void onBtnStopScan();
    void onCheckAppChange(bool checked);
    void checkStateChanged(QModelIndex index, int state);
    void itemCheckStateChanged(int state);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void InitView();
    void InitDatas(int app);
    void InitNode();
    void createFileWgt(Wat_Ui::RecoveryTypes types);
    void ReleaseDatas();
    // Adds the trees in line to their views for a slice of time and goes on
    // from the event loop, so that a heavy backup handed over at once never
    // holds the window for longer than a slice (or one run of trees).
    void addArrivals();
    // Whether a view grew one of its lists, which then takes the turn.
    bool makeRoomAhead();
    // A run's worth of trees at the head of the line, to their views by category.
    void addArrivedRun();
    void addArrived(int type, const std::vector<QTreeNode*>& nodes);
    // A chat opened on the Messages page has its messages: the export's size learns them.
    void onChatBuilt(QTreeNode* chat);
    // The trees still in line belong to a scan that is stopped or let go: freed beside the GUI thread.
    void dropArrivals();
    // Lets go of what the export size learnt.
    void dropExportSize();
    void finishScan();
    void releaseFileWgt();
    void applyCheckColumn();
    void setScanControlsEnabled(bool enabled);
    void showDisplayWgt(QBaseDisplayWgt* view);
    void selectRowOf(QBaseDisplayWgt* view);
    void itemCheckChange();
    // The counts and sizes from the views' running totals, at most a few times a
    // second while the scan hands its trees over.
    void scheduleFileCount();
    void refreshFileCount();
    void setFileSize(long long bytes);
    void setFileCount(int selected, int total);
    // Stops the scan and leaves the page usable: its status line gone, Back on.
    void endScan();
    void leavePage();
    // A backup whose decryption failed, or whose chat database could not be
    // read, was never read: it is not shown as empty. A full disk is named,
    // and so is a version of the app's data that cannot be read, which a
    // restore still takes to a phone.
    void showDecryptionFailure();
    void showFailureText();
    static QString decryptionFailureText();
    // The counts grow and the decision button waits while the scan reads on: the page says so.
    void showScanStatus(bool reading);
    // Tells, after the scan, of the files the backup could not give.
    void setFilesLeftOutText();
    void setScanStatusText();
    void placeScanStatus();
    // The category list widens so that every "title (count)" fits.
    void fitCategoryColumn();
    IBaseChunk* chunkAtProxyRow(int row) const;

    QTKCheckBox* m_checkApp;
    QTKWidget* m_appIcon;
    QLabel* m_appName;
    QLabel* m_sizeLabel;
    QLabel* m_selectLabel;
    QTKBaseButton* m_btnRestore;
    QTKBaseButton* m_btnExport;
    QTKTableView* m_tableView;
    QRecoveryTypeModel* m_model;
    QTKBaseSortModel* m_sortModel;
    QRecoveryTypeDelegate* m_delegate;
    QWaitIndicatorDlgEx* m_waitDlg;
    QProgressIndicator* m_scanIndicator;
    QLabel* m_scanStatus;
    QLabel* m_filesLeftOut;
    QScanManager* m_scanManager;
    QTimer* m_countTimer;
    QTimer* m_arrivalTimer;
    std::deque<std::pair<int, QTreeNode*>> m_arrivals;
    std::map<int, std::vector<QTreeNode*>> m_arrivedRuns;
    bool m_finishWaiting = false;
    // The scan's percentage the wait dialog shows; -1 before the first.
    int m_loadedPercent = -1;
    // What an export of the files the scan handed over writes, of all or of the checked.
    QExportedSize m_exportSize;
    QList<QBaseDisplayWgt*> m_displayWgts;
    std::vector<IBaseChunk*> m_rows;
    QBaseDisplayWgt* m_currentWgt = nullptr;
    QScanDataEmptyWgt* m_emptyWgt = nullptr;
    bool m_exportMode = false;
    long long m_backupSize = 0;
    int m_selectCount = 0;
    int m_totalCount = 0;
    int m_bottomBandHeight = 38;
    int m_leftColumnWidth;
    bool m_decryptionFailed = false;
    QString m_fullFolder;  // whose disk had no room for the failed scan
    bool m_appVersionUnknown = false;  // the failed scan found the app's data of a version it cannot read
    bool m_appDataDamaged = false;     // the failed scan found the app's data damaged
    bool m_readingStopped = false;     // the scan was stopped before it finished
    QString m_cacheFolder;
};
