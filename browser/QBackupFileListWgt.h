#pragma once

#include "QBaseOperateWgt.h"

#include <QModelIndex>

#include <functional>
#include <vector>

class IBaseChunk;
class QBackupChunk;
class QBackupFileSortModel;
class QBackupHistoryManager;
class QBackupViewDelegate;
class QDelegateControl;
class QFileModel;
class QFullDiskAccessWgt;
class QLabel;
class QRoundMaskWgt;
class QScanBackupObject;
class QSortHeadView;
class QTKBaseButton;
class QTKDataTableView;
class QTKStyleButton;
class QWaitIndicatorDlgEx;

// The first page of the restore and export flows: the backups on the computer
// that hold the chosen app's data, from the history and from scans of backup
// folders, with in-row Rename, View, Open Folder and Delete and one start button.
class QBackupFileListWgt : public QBaseOperateWgt
{
    Q_OBJECT

public:
    explicit QBackupFileListWgt(QWidget* parent = nullptr);
    ~QBackupFileListWgt() override;

    void setHistoryManager(QBackupHistoryManager* manager);
    // Borrowed: the restore and the export list share one vector of QBackupChunk records.
    void setFileDatas(std::vector<IBaseChunk*>* records);
    void setTitle(QString title);
    void setBtnText(QString text);
    void retranslateUi();
    void firstRefresh();
    // An empty folder scans the computer's default backup folder; interactive
    // scans show the wait dialog and report when nothing was found.
    bool scanBackupFile(QString folder, bool interactive);
    // Lists the backups in the folder (one a run left there), keeping the choice.
    void listBackupFolder(const QString& folder);
    IBaseChunk* getSelectChunk() const;
    // Chooses the listed backup in the folder; nothing changes when it is not listed.
    void chooseBackupFolder(const QString& folder);
    // Whether the program may read the backups on the disk; the page polls it while it is shown.
    void setDiskAccessCheck(std::function<bool()> check);

    void updateToChange() override;
    void resetControlLocation() override;

    // A restore's check or the preview found the chat data of the backup in the
    // folder damaged: its row says so, and the history keeps it.
    void markChatDataDamaged(const QString& folder);
    // What the list says of a backup the scan found damaged, when it is chosen and in its tool tip.
    static QString damagedText();

    QLabel* titleLabel() const { return m_title; }
    QTKBaseButton* startButton() const { return m_btnStart; }
    QTKBaseButton* permissionButton() const { return m_btnPermission; }
    QTKBaseButton* refreshButton() const { return m_btnRefresh; }
    QTKBaseButton* importButton() const { return m_btnImport; }
    QWidget* emptyView() const { return m_emptyWgt; }
    QLabel* emptyText() const { return m_emptyText; }
    QFullDiskAccessWgt* diskAccessPanel() const { return m_diskAccessWgt; }
    QTKDataTableView* tableView() const { return m_tableView; }
    QFileModel* model() const { return m_model; }
    QBackupFileSortModel* sortModel() const { return m_sortModel; }
    QBackupViewDelegate* delegate() const { return m_delegate; }
    QTKStyleButton* renameButton() const { return m_btnRename; }
    QTKStyleButton* viewButton() const { return m_btnView; }
    QTKStyleButton* openFolderButton() const { return m_btnOpenFolder; }
    QTKStyleButton* deleteButton() const { return m_btnDelete; }
    QWaitIndicatorDlgEx* waitDialog() const { return m_waitDlg; }

public slots:
    // A backup just made: listed, the choice kept.
    void addBackupChunk(IBaseChunk* record);
    // Another list that shares the records listed what its scan found: a
    // shown list shows them too, the choice kept.
    void onSharedRecordsListed();
    void refreshItunesBackfile();
    void OnBtnAdd();
    void onBtnStart();
    void onBtnRootSetting();
    void onBtnPreview(QModelIndex index);
    void OpenFolder(QModelIndex index);
    void onBtnRemove(QModelIndex index);
    void itemSelectChange(QModelIndex index);
    void UpdateRenameBtnPos(QModelIndex index);
    void onLinkActivated(QString link);
    void stopScanBackupFile();
    void scanFinished(bool ok);
    void scanedBackupFile(IBaseChunk* record);
    void showNoDataMsg();

signals:
    void emitBtnStart(bool encrypted, QString password);
    void emitBtnScan(bool encrypted, QString password);
    void emitJumpToBackup();
    // A scan of this list ended: the records it shares may hold more now.
    void emitRecordsListed();

protected:
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void InitTableView();
    void InitEmptyWgt();
    QTKStyleButton* makeRowButton(const char* picture);
    QBackupChunk* recordAt(const QModelIndex& proxyIndex) const;
    // The password of an encrypted record, asked for. False when the backup is
    // damaged (after saying so) or the dialog was closed without the right password.
    bool openRecord(const QBackupChunk& record, QString& password);
    void showBackupDamaged();
    // Opens the record and hands it on to the preview or the start page.
    void chooseRecord(QBackupChunk* record, bool preview);
    // A choice made while a scan runs waits for its end, which may find the
    // backup damaged; true when it waits (or another choice already does).
    bool waitForScan(QBackupChunk* record, bool preview);
    void takeWaitingChoice();
    bool checkChunk(IBaseChunk* record);
    // Takes the record out of the list and the history; the caller decides about the object.
    void removeChunk(IBaseChunk* record);
    void selectChunk(IBaseChunk* record);
    // The row of the backup in the folder (a clean path), if listed.
    QModelIndex rowOfFolder(const QString& folder) const;
    // Selects the chosen backup's row again, wherever it stands now, or nothing when it is gone.
    void restoreChoice();
    void chooseFirstUnlessChosen();
    // Takes out of the list and the history the backups whose folders are gone.
    void dropVanishedRecords();
    void keepOrder();
    void refreshChunkBtn(IBaseChunk* record);
    void listRecord(QBackupChunk* record);
    void refreshSet(bool busy);
    bool getIsAdded(IBaseChunk* record) const;
    void showEmptyWgt(bool show);
    void showEmptyByRecords();
    void showRootSetting(bool show);
    void startCheckTimer(bool start);

    QBackupHistoryManager* m_historyManager = nullptr;
    QLabel* m_title;
    QTKBaseButton* m_btnStart;
    QTKBaseButton* m_btnPermission;
    QTKBaseButton* m_btnRefresh = nullptr;
    QTKBaseButton* m_btnImport = nullptr;
    QWidget* m_emptyWgt = nullptr;
    QWidget* m_emptyPicture = nullptr;
    QLabel* m_emptyText = nullptr;
    QRoundMaskWgt* m_mask = nullptr;
    QFullDiskAccessWgt* m_diskAccessWgt = nullptr;
    QTKDataTableView* m_tableView = nullptr;
    QSortHeadView* m_header = nullptr;
    QFileModel* m_model = nullptr;
    QBackupFileSortModel* m_sortModel = nullptr;
    QBackupViewDelegate* m_delegate = nullptr;
    QTKStyleButton* m_btnRename = nullptr;
    QTKStyleButton* m_btnOpenFolder = nullptr;
    QTKStyleButton* m_btnView = nullptr;
    QTKStyleButton* m_btnDelete = nullptr;
    QDelegateControl* m_nameControls = nullptr;
    QDelegateControl* m_actionControls = nullptr;
    QWaitIndicatorDlgEx* m_waitDlg = nullptr;
    struct WaitingChoice
    {
        QBackupChunk* record = nullptr;
        bool preview = false;
        bool isNull() const { return !record; }
    };
    WaitingChoice m_waitingChoice;
    // The chosen backup by its folder: the choice follows the backup, not its row.
    QString m_chosenFolder;
    bool m_restoringChoice = false;
    bool m_scanning = false;
    bool m_selectNew = false;
    bool m_notify = true;
    int m_timerId = 0;
    std::vector<IBaseChunk*>* m_records = nullptr;
    QScanBackupObject* m_scanner = nullptr;
    std::function<bool()> m_diskAccessCheck;
};
