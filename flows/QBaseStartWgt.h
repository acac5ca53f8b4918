#pragma once

#include "QBaseOperateWgt.h"
#include "QCheckPasswordDlg.h"

#include <QBasicTimer>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QMadeFolders;

class QBackupRestoreObject;
class QBackupSynchronizerObject;
class QComboBox;
class QDeviceListenerObject;
class QDeviceNamePromptDlg;
class QDeviceTrustDlg;
class QFindMyIphoneDlg;
class QLabel;
class QNoteMessageBox;
class QShowComboBox;
class QTKBaseButton;
class QTKDeviceInfo;
class QTKWidget;
class QWaitIndicatorDlg;
class QWaitUnlockDlg;

// The base of the start pages that work on devices: the device combo and the
// display names, every device precondition as a check that returns whether the
// device may be used (showing a prompt and waiting for the device where the
// user can fix it), the backup folder, and the busy, unlock and password dialogs
// a running job needs.
class QBaseStartWgt : public QBaseOperateWgt
{
    Q_OBJECT

public:
    explicit QBaseStartWgt(QWidget* parent = nullptr);
    ~QBaseStartWgt() override;

    void updateToChange() override;
    void retranslateUi();

    void setDeviectListener(QDeviceListenerObject* listener);
    QDeviceListenerObject* DeviectListener() const { return m_listener; }

    QString getCurDeviceName();
    // "Name(Model)", the name alone without a model, "Unknown" without both;
    // wider than 380 px it is shortened in the middle.
    QString getDeviceName(QString udid);
    // A new folder "<backup path>/<app>/<yyyy-MM-dd hh-mm-ss>", created.
    QString getBackupPath();
    // A folder of getBackupPath that a failed or stopped run left empty goes,
    // with the empty folders above it that getBackupPath made (the app's
    // folder of a first backup), so the backup folder holds backups only;
    // anything inside keeps a folder, and one made by others stays. Each goes
    // by the handle of the folder above, held since getBackupPath made it, and
    // only while it is still the folder made: never through a link.
    void dropEmptyBackupPath(const QString& path);
    // The same after emptying the folder of getBackupPath through its handle,
    // when the run's own mkdir made it: a folder that was there keeps what it held.
    void discardBackupPath(const QString& path);
    bool getIsPasswordFailed() const { return m_passwordFailed; }
    // The folder whose disk was full when the last run's device backup, its
    // decryption or its restore's check ended for lack of room; empty otherwise.
    QString fullFolder() const { return m_fullFolder; }
    // The last run's restore was refused because its backup is damaged.
    bool foundBackupDamaged() const { return m_backupDamaged; }
    // The last run's restore was refused because its backup lacks files its chats name.
    bool foundUnreadableFiles() const { return !m_unreadableFiles.isEmpty(); }
    // The fail page's words for how the last run failed: a wrong password, a
    // full disk, a damaged backup and files it lacks have their own, anything else the general ones.
    QString backupFailureIssue() const;

    void setMainImage(QString path, bool resizable);
    void setMainTitle(QString text);
    void setMainIssues(QString text);
    virtual void closeShowDlgs();

    virtual bool isRuning();
    void resetControlLocation() override;

    QShowComboBox* deviceCombo() const { return m_combo; }
    QTKBaseButton* startButton() const { return m_btnStart; }
    QLabel* linkLabel() const { return m_linkLabel; }

signals:
    void emitBackToStart();
    void emitJumpToBackup();
    void emitCurDeviceInfoChange();
    void emitShowProgress();
    void emitShowSuccess();
    void emitShowFail();
    void emitProgressChange(float value);
    // The run checks the backup's chat data before anything is written.
    void emitBackupChecking(bool checking);
    // Whether Back may stop the run now: not while the device waits for its unlock.
    void emitCanStopNow(bool canStop);
    // The restore replaces the device's data: a stop no longer stops it.
    void emitDeviceWriting();
    // The restore ended: stopped, finished or failed; before the page it leads to.
    void emitRunEnded();

public slots:
    virtual void StopOperate(bool byUser);
    virtual void onDeviceStateChange();
    void onCmbDeviceChange(QString text);
    virtual void onSynchronizerPassword(int result);
    virtual void onDeviceDisConnect(QString udid);
    virtual void refreshComboxText();
    virtual void refreshDeviceStateView();
    virtual void updateTitle();

    void onShowDisConnect(QString udid);
    bool onDeviceTrust(QString udid);
    bool onDeviceUnlocked(QString udid);
    bool onDeviceInstallApp(QString udid);
    void onBackupPassword(QString udid);
    bool onDeviceActivated(QString udid);
    void onLinkActivated(QString key);
    void OnShowDisConnect(QString udid);
    // Asks before the app's data on the device is replaced; a restore names the
    // backup it writes from, by its device's name and its date.
    bool onShowCoverData(QString udid, const QString& backupName = QString(), const QString& backupDate = QString());
    bool onShowDataSize(long long bytes);
    bool onFindMyIphone(QString udid);
    void showWaitUnlockDlg(QString udid);
    void showWaitSotpDlg();

protected:
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    // A device entry of a combo box, its whole name as the tool tip.
    static void addDeviceItem(QComboBox* combo, const QString& name, const QString& udid);

    QLabel* titleLabel() const { return m_title; }
    QLabel* issuesLabel() const { return m_issues; }
    QLabel* hintLabel() const { return m_hint; }
    QTKWidget* imageWidget() const { return m_image; }
    QNoteMessageBox* noteBox() const { return m_noteBox; }
    QWaitUnlockDlg* engineUnlockDlg() const { return m_engineUnlock; }
    QWaitIndicatorDlg* stopBusyDlg() const { return m_stopBusy; }
    QCheckPasswordDlg* passwordDlg() const { return m_passwordDlg; }
    // Shown modally; a message naming a device in the accent colour.
    void showWarning(const QString& richText);
    // The device, or a message asking to connect it.
    QTKDeviceInfo* connectedDevice(const QString& udid);
    // The device a failed run used, for its retry; when it is not connected the
    // message names it, since the combo may show another one by now.
    QTKDeviceInfo* runDevice(const QString& udid);
    // Hides the engine unlock prompt, the busy dialog and the password dialog.
    void acceptJobDialogs();
    // Hides the password dialog; the page closing it is no answer of the user's.
    void closePasswordDlg();
    // The current app's name, for texts.
    QString currentAppName() const;
    // The device backup's questions while it runs, alike on every start page:
    // waiting for the unlock, the backup password, a wrong password (asked for
    // again, the dialog saying so). Keeps the waiting-for-unlock, wrong-password
    // and full-disk states; true when code was a question.
    bool answerBackupEvent(int code, QBackupSynchronizerObject& backup);
    // The password dialog's answer: the typed text goes to the backup, else it stops.
    void answerBackupPassword(int result, QBackupSynchronizerObject& backup);
    // Stops the backup behind a busy dialog when it waited for the unlock; its prompts close.
    void stopDeviceBackup(QBackupSynchronizerObject& backup);
    // Forgets how the last run ended, before a new one.
    void clearRunOutcome();
    // Takes how a failed restore ended from its restorer (none: no cause known).
    void takeRestoreOutcome(const QBackupRestoreObject* restorer);
    // The restore's event RestoreWriting: from now on the device is being written.
    void noteDeviceWriting();
    // Holds the user on the cancel wait of that name over this page until the
    // restore has ended (emitRunEnded). Once the device is being written the
    // wait says so, at once or as it learns it, and lasts until that end.
    void waitForRestoreEnd(const QString& name);

    bool m_running = false;
    bool m_userStopped = false;
    // The run's restore has begun to replace the device's data.
    bool m_deviceWriting = false;
    bool m_passwordFailed = false;
    bool m_waitingForUnlock = false;
    QString m_fullFolder;
    bool m_backupDamaged = false;
    QStringList m_unreadableFiles;
    QString m_curDevice;

private:
    // Shows the prompt over the page and waits in a local loop for the device
    // to change, the prompt to close or the device to leave.
    void waitInPrompt(QDialog* prompt, QBasicTimer& timer);
    void placeOverParent(QWidget* dialog);
    void refreshPromptNames();

    QLabel* m_title;
    QLabel* m_issues;
    QLabel* m_linkLabel;
    QTKWidget* m_image;
    QLabel* m_hint;
    QTKBaseButton* m_btnStart;
    QBasicTimer m_findMyTimer;
    QBasicTimer m_trustTimer;
    QBasicTimer m_unlockTimer;
    QDeviceListenerObject* m_listener = nullptr;
    QDeviceTrustDlg* m_trustDlg;
    QFindMyIphoneDlg* m_findMyDlg;
    QWaitUnlockDlg* m_engineUnlock;
    QWaitUnlockDlg* m_checkUnlock;
    QWaitIndicatorDlg* m_stopBusy;
    QNoteMessageBox* m_noteBox;
    // Made anew for every request, over the page's parent, which may delete it first.
    QPointer<QCheckPasswordDlg> m_passwordDlg;
    QShowComboBox* m_combo;
    QMap<QString, QString> m_nameCache;
    // The folders the last getBackupPath made, held.
    std::unique_ptr<QMadeFolders> m_runFolders;
};
