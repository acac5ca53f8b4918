#pragma once

#include "QShellDefine.h"
#include "QTKWidget.h"
#include "QTransferSubject.h"

#include <QList>

#include <vector>

class IBaseChunk;
class QBackupFileFunctionWgt;
class QBackupStartWgt;
class QBaseFunctionStartWgt;
class QExportStartWgt;
class QRestoreStartWgt;
class QTransferStartWgt;
class QBackupHistoryManager;
class QDeviceListenerObject;
class QHomeWidget;

// The content of the main window: owns the device listener and the backup
// history, shows the home page or one of the function flows, and tells every
// flow page which app was chosen.
class QMainWidget : public QTKWidget, public QTransferSubject
{
    Q_OBJECT

public:
    enum workState { WorkNone = 0, WorkHome = 1, WorkTransfer = 2, WorkBackup = 3, WorkRestore = 4, WorkExport = 5 };

    QMainWidget(Wat_Ui::TransferProjectType type, QWidget* parent = nullptr);
    ~QMainWidget() override;

    int appType() override;
    int projectype() override;
    void resetControlLocation() override;

    void showWorkDlg(int state);
    int currentWorkState() const { return m_workState; }
    // The history backups of the chosen app whose folders exist.
    const std::vector<IBaseChunk*>& fileDatas() const { return *m_fileDatas; }
    QBackupHistoryManager* backupHistory() const { return m_backupHistory; }
    // Where a history file that did not parse was moved at start, or empty.
    QString historySetAsidePath() const { return m_historySetAside; }
    bool isRunning();
    void StopOperate();
    void retranslateUi();

signals:
    void emitShowHomeView(bool home);

public slots:
    void onBackToHome();
    void onBackToBackup();
    void onBackToRestore();
    void onBackToExport();
    void onSelectAppChange(Wat_Ui::RecoveryAppType app);
    void onSelectFunctionChange(Wat_Ui::SelectedFunctionType function);

private slots:
    // Keeps the record of a backup on disk even if the program dies later.
    void saveBackupHistory();
    void onNewBackup(IBaseChunk* backup);

private:
    void InitWorkWgt();
    void InitFlows();
    void InitFileDatas();
    // The page shown in a work state; null for none.
    QWidget* workPage(int state) const;
    int workStateOf(const QObject* flow) const;
    // The flow of a work state on its first page.
    void showFirstPage(int state);
    // Chooses the backup just made in the flow's list when Back up's success page sent the user there.
    void chooseNewBackupIn(QBackupFileFunctionWgt* flow);

    int m_workState = WorkNone;
    bool m_hasHomePage = false;
    Wat_Ui::TransferProjectType m_projectType;
    int m_app = 0;
    QDeviceListenerObject* m_deviceListener = nullptr;
    QBackupHistoryManager* m_backupHistory = nullptr;
    QString m_historySetAside;
    std::vector<IBaseChunk*>* m_fileDatas;
    // The folder of the backup Back up made last.
    QString m_newBackupFolder;
    QHomeWidget* m_homeWidget = nullptr;
    QTransferStartWgt* m_transferWidget = nullptr;
    QBackupStartWgt* m_backupWidget = nullptr;
    QRestoreStartWgt* m_restoreWidget = nullptr;
    QExportStartWgt* m_exportWidget = nullptr;
    // Backup, transfer, restore, export: the order in which pages are attached and asked.
    QList<QBaseFunctionStartWgt*> m_flows;
};
