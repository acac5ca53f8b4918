#pragma once

#include "QTKStandardDialog.h"

#include <QString>

class QCheckPasswordObject;
class QIconLabel;
class QLabel;
class QPasswordEdit;
class QProgressIndicator;
class QTKBaseButton;
class QTKWidget;

// Asks for a backup password. Prompt mode hands the typed text on unchecked
// (the device backup judges it, and asks again after a wrong one); check mode verifies it against a backup
// folder on the computer and accepts only the right one. The typed text is
// overwritten when the dialog goes.
class QCheckPasswordDlg : public QTKStandardDialog
{
    Q_OBJECT

public:
    // What exec() returns in check mode when the backup cannot be read whatever
    // the password: the dialog ends, the caller says the backup is damaged.
    static constexpr int BackupDamaged = 2;

    // Prompt mode.
    explicit QCheckPasswordDlg(QWidget* parent = nullptr);
    // Check mode against the backup in folder; reserved is unused (callers pass false).
    QCheckPasswordDlg(QString folder, bool reserved, QWidget* parent = nullptr);
    ~QCheckPasswordDlg() override;

    void setDeviceName(QString name);
    // Check mode: the text last sent for checking (after acceptance the right
    // one); prompt mode: what the field holds. Prompt mode overwrites the field
    // once finished(int) has been handled, so read it there.
    QString password() const;
    bool isChecking() const { return m_checking; }
    // Says the password given last was wrong, as a failed check does.
    void showWrongPassword();

    QLabel* promptLabel() const { return m_prompt; }
    QPasswordEdit* passwordEdit() const { return m_edit; }
    QTKBaseButton* okButton() const { return m_okBtn; }
    QIconLabel* errorTip() const { return m_errorTip; }
    QLabel* noteLabel() const { return m_note; }
    QWidget* spinnerPanel() const;

    void retranslateUi() override;
    void resetControlLocation() override;

public slots:
    void checkPassword();
    void checkPasswordFinish(bool correct);
    void onBackupDamaged();
    void onCheckProgress(int value);
    void OnBtnClose();
    void onLinkActivated(QString link);

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QCheckPasswordDlg(QWidget* parent, QString folder, bool checkMode);
    void showChecking(bool checking);

    QLabel* m_prompt;
    QLabel* m_note;
    QIconLabel* m_errorTip;
    QTKBaseButton* m_okBtn;
    QPasswordEdit* m_edit;
    QTKWidget* m_spinnerPanel;
    QProgressIndicator* m_spinner;
    bool m_checking = false;
    QString m_folder;
    QString m_password;
    QString m_deviceName;
    QCheckPasswordObject* m_checker = nullptr;
};
