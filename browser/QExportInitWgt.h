#pragma once

#include "QBackupExportManager.h"
#include "QBaseTransferWgt.h"
#include "QPreviewTrees.h"

#include <QList>
#include <QMap>

#include <memory>

class QIconCheckBox;
class QMadeFolders;
class QLabel;
class QTKCheckBox;
class QTKLineEdit;

// The Export function's start page: which backup is exported (its size and
// time), which categories, into which folder. It runs the export manager and
// turns its end into the flow's next page: success, failure, or back here
// after the user stopped it. The data come from a backup on disk
// (setBackupFile) or from the preview's trees (setBackupDatas).
class QExportInitWgt : public QBaseTransferWgt
{
    Q_OBJECT
public:
    explicit QExportInitWgt(QWidget* parent = nullptr);
    ~QExportInitWgt() override;

    // The password is kept for a retry until the next backup is chosen; it is never logged.
    void setBackupFile(const QString& name, const QString& backupPath, const QString& password);
    void setBackupFileInfo(const QString& udid, unsigned long time, unsigned long long size);
    // The preview's trees, held until other data come or an export of them
    // succeeds; their marks decide what a partly checked category writes.
    void setBackupDatas(const QPreviewTrees& trees);
    // Trees the caller keeps alive while the page may use them.
    void setBackupDatas(const QBackupExportManager::CategoryTrees& trees);
    // The preview was closed: its trees go now, or when the export that works on them ends.
    void releasePreviewData();

    bool isRuning() const { return m_running; }
    // Stops a running export; a user stop leads back to this page.
    virtual void StopOperate(bool userStop);
    // The folder of the current or last export.
    QString exportPath() const { return m_exportFolder; }
    // Why the last start or Retry failed, whether it ran or not; NoFailure after
    // a success or a stop.
    QBackupExportManager::Failure failure() const { return m_failure; }
    // With a NoSpace failure: the folder whose disk was full, the export's own,
    // the decrypted copy its scan reads, or, when no export folder could be
    // made, the export path it was to go in.
    QString fullFolder() const { return m_fullFolder; }
    // The categories whose box is checked or partly checked.
    Wat_Ui::RecoveryTypes getExportTypes() const;

    void retranslateUi() override;
    void updateToChange() override;
    void resetControlLocation() override;

    QTKBaseButton* startButton() const { return m_btnStart; }
    QTKCheckBox* checkAllBox() const { return m_checkAll; }
    const QList<QIconCheckBox*>& categoryBoxes() const { return m_boxes; }
    QIconCheckBox* categoryBox(Wat_Ui::typeClassify category) const { return m_boxByCategory.value(category); }
    QLabel* sizeLabel() const { return m_sizeLabel; }
    QLabel* timeLabel() const { return m_timeLabel; }
    QBackupExportManager* exportManager() const { return m_manager; }

signals:
    void emitShowProgress();
    void emitShowSuccess();
    void emitShowFail();
    void emitProgressChange(float percent);

public slots:
    void startExport();
    void OnBtnRetry();
    void onExportPathChange();
    void refreshExportPath();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void onCheckAllData(bool checked);
    void onCheckedChange(bool checked);
    void onExportFinish(bool ok);

private:
    enum Route { FromDisk, FromPreview };

    void InitCheckList();
    void clearCheckList();
    void setAllChecked(bool checked);
    void refreshCheckAllData();
    void refreshStartButton();
    void refreshCheckboxByPreview();
    QPreviewTrees refreshPreviewData() const;
    void updateTitles();
    void showBackupInfo();
    // Starts the export last asked for, with its choice; false when it did not start.
    bool runExport();
    // Makes a new export folder under the export path of the settings and holds it.
    bool makeExportFolder();
    void onNotStarted();
    // How the last start or Retry failed; NoFailure clears it.
    void setFailure(QBackupExportManager::Failure failure, const QString& fullFolder = QString());

    bool m_running = false;
    bool m_userStopped = false;
    QTKBaseButton* m_btnStart;
    QTKBaseButton* m_btnFolder;
    QTKLineEdit* m_pathField;
    QTKCheckBox* m_checkAll;
    QList<QIconCheckBox*> m_boxes;
    QMap<int, QIconCheckBox*> m_boxByCategory;
    QLabel* m_pathLabel;
    QLabel* m_sizeLabel;
    QLabel* m_timeLabel;
    Route m_route = FromDisk;
    Route m_lastRoute = FromDisk;
    Wat_Ui::RecoveryTypes m_lastTypes;
    QPreviewTrees m_lastPreview;
    bool m_releaseAfterRun = false;
    QPreviewTrees m_previewTrees;
    QString m_backupPath;
    QString m_backupName;
    QString m_exportFolder;
    // The export folder, held from the moment it was made.
    std::shared_ptr<QMadeFolders> m_target;
    QBackupExportManager::Failure m_failure = QBackupExportManager::NoFailure;
    QString m_fullFolder;
    QString m_password;
    QString m_udid;
    unsigned long long m_backupSize = 0;
    unsigned long m_backupTime = 0;
    QBackupExportManager* m_manager;
};
