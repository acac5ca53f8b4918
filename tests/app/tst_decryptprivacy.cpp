// An encrypted backup restored to a simulated iPhone and exported through the
// start pages over the real engine: the password reaches neither the log, nor
// the debug output, nor any file of the program; the decrypted chats sit in
// folders of the user alone, open only to the right password, and the close
// road's clean-up takes them.
#include "BackupFolderFixture.h"
#include "EventWait.h"
#include "MainWindow.h"
#include "OutputCapture.h"
#include "PrivacyChecks.h"
#include "QAppNaming.h"
#include "QClearDirListThread.h"
#include "QClearWaitDlg.h"
#include "QExportInitWgt.h"
#include "QFileUtil.h"
#include "QModalDialogAnswer.h"
#include "QProjectSetting.h"
#include "QRestoreInitWgt.h"
#include "QShowComboBox.h"
#include "QTKBaseButton.h"
#include "QTKProjectPath.h"
#include "QTKProjectSetting.h"
#include "StartPageLab.h"
#include "ravel_device_sim.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString kPhone = QStringLiteral("00008110-00PRIVACY0044");
const QString kBackupUdid = QStringLiteral("00008110-0000000000000001");
const QString kPassword = QStringLiteral("Saffron-Weir-8817");
const QString kWrongPassword = QStringLiteral("Saffron-Weir-8818");
constexpr qint64 kBackupTime = 1710000000;
constexpr unsigned long long kBackupSize = 2048;

// The decrypted chats, the app's folder above them and the decrypt folder above that.
QStringList decryptFolders()
{
    const QString work = decryptWorkFolder(Wat_Ui::WhatsApp, kBackupUdid, kBackupTime, kBackupSize);
    const QString app = QFileInfo(work).path();
    return {work, app, QFileInfo(app).path()};
}

QString outcome(const QSignalSpy& success, const QSignalSpy& fail)
{
    if (success.count() + fail.count() != 1)
        return QStringLiteral("none");
    return success.isEmpty() ? QStringLiteral("fail") : QStringLiteral("success");
}

} // namespace

class TestDecryptPrivacy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void encryptedRestoreAndExportKeepThePasswordAndTheChatsPrivate();

private:
    // Restores the backup to the phone, holding it halfway for duringRun when
    // given: "success", "fail" or "none" for the page that would follow.
    QString restore(const QString& password, const std::function<void()>& duringRun = {});
    // Exports the backup from the disk: "success", "fail" or "none".
    QString exportChats(const QString& password);

    QTemporaryDir m_dir;
    QString m_backup;
    std::unique_ptr<StartPageLab> m_lab;
    std::unique_ptr<OutputCapture> m_output;
    AppChoice m_app;
    QProjectSetting* m_setting = nullptr;
};

void TestDecryptPrivacy::initTestCase()
{
    BackupFolderFixture::Backup backup;
    backup.udid = kBackupUdid;
    backup.password = kPassword;
    m_backup = m_dir.filePath(QStringLiteral("encrypted"));
    QVERIFY(BackupFolderFixture::write(m_backup, backup));
    m_setting = new QProjectSetting;
    // No settings file yet: the first save writes one.
    m_setting->loadAppPath();
    m_setting->m_exportOutPath = m_dir.filePath(QStringLiteral("exports"));
    QVERIFY(QDir().mkpath(m_setting->m_exportOutPath));
    m_setting->m_autoOpenExport = false;
    QTKProjectSetting::projectInstance()->setProDataConfig(m_setting);
    m_lab.reset(new StartPageLab);
    QVERIFY(m_lab->addIPhone(kPhone, {{"name", "Ada's iPhone"}, {"installedApps", QJsonArray{"net.whatsapp.WhatsApp"}}}));
    m_output.reset(new OutputCapture);
}

void TestDecryptPrivacy::cleanupTestCase()
{
    m_output.reset();
    m_lab.reset();
}

QString TestDecryptPrivacy::restore(const QString& password, const std::function<void()>& duringRun)
{
    QRestoreInitWgt page;
    m_app.attach(&page);
    page.resize(1000, 640);
    page.setDeviectListener(&m_lab->listener());
    page.show();
    page.setBackupEncrypted(true, password);
    page.setBackupFilePath(m_backup, kBackupUdid);
    page.setBackupFileInfo(kBackupTime, kBackupSize);
    QSignalSpy success(&page, &QBaseStartWgt::emitShowSuccess);
    QSignalSpy fail(&page, &QBaseStartWgt::emitShowFail);
    QSignalSpy progress(&page, &QBaseStartWgt::emitProgressChange);
    const QByteArray phone = kPhone.toUtf8();
    devt_sim_hold_at(phone.constData(), duringRun ? 50 : -1);
    if (!page.deviceCombo()->currentData(Qt::UserRole).toString().isEmpty()) {
        QModalDialogAnswer overwrite(QStringLiteral("Continue"));
        QModalDialogAnswer loggedIn(QStringLiteral("Logged In"), QString());
        QTest::mouseClick(page.startButton(), Qt::LeftButton);
    }
    if (duringRun
        && EVENTUALLY(!progress.isEmpty() && progress.last().at(0).toFloat() >= 50.0f)) {
        duringRun();
        devt_sim_release_hold(phone.constData());
    }
    // A run that never ends reads as "none".
    (void)EVENTUALLY(!success.isEmpty() || !fail.isEmpty());
    devt_sim_hold_at(phone.constData(), -1);
    m_app.detach(&page);
    return outcome(success, fail);
}

QString TestDecryptPrivacy::exportChats(const QString& password)
{
    QExportInitWgt page;
    m_app.attach(&page);
    // Told as the page switcher tells it: the page builds its category boxes.
    m_app.setAppType(Wat_Ui::WhatsApp);
    page.setBackupFile(QStringLiteral("Ada"), m_backup, password);
    page.setBackupFileInfo(kBackupUdid, kBackupTime, kBackupSize);
    QSignalSpy success(&page, &QExportInitWgt::emitShowSuccess);
    QSignalSpy fail(&page, &QExportInitWgt::emitShowFail);
    QTest::mouseClick(page.startButton(), Qt::LeftButton);
    // A run that never ends reads as "none".
    (void)EVENTUALLY(!success.isEmpty() || !fail.isEmpty());
    m_app.detach(&page);
    if (!success.isEmpty() && !QFileInfo::exists(page.exportPath() + QStringLiteral("/Messages.html")))
        return QStringLiteral("empty");
    return outcome(success, fail);
}

void TestDecryptPrivacy::encryptedRestoreAndExportKeepThePasswordAndTheChatsPrivate()
{
    bool checkedDuringRun = false;
    QCOMPARE(restore(kPassword,
                     [&checkedDuringRun] {
                         for (const QString& folder : decryptFolders())
                             QVERIFY2(isPrivateFolder(folder), qPrintable(folder));
                         QVERIFY(QFileUtil::isDirectoryNotEmpty(decryptFolders().first()));
                         checkedDuringRun = true;
                     }),
             QStringLiteral("success"));
    QVERIFY(checkedDuringRun);

    // The export of the same backup finds the folder filled, and uses it only after the password check.
    QCOMPARE(exportChats(kWrongPassword), QStringLiteral("fail"));
    QCOMPARE(restore(kWrongPassword), QStringLiteral("fail"));
    QCOMPARE(exportChats(kPassword), QStringLiteral("success"));
    for (const QString& folder : decryptFolders())
        QVERIFY2(isPrivateFolder(folder), qPrintable(folder));

    // Nothing the program wrote holds the password: not the log, not the settings, not the history.
    QVERIFY(m_setting->saveValues());
    QVERIFY(!m_lab->lab().logMessages().isEmpty());
    QVERIFY(hasReadableContent(m_lab->lab().folder() + QStringLiteral("/log/log.txt")));
    QCOMPARE(placesHoldingSecret(kPassword, m_output->lines(), m_lab->lab().logMessages(),
                                 filesBelow(m_lab->lab().folder()) + filesBelow(QTKProjectPath::getAppDataPath())),
             QStringList());

    // The close road's clean-up.
    QVERIFY(QClearDirListThread::getClearObject()->addFolderPath(MainWindow::temporaryFolders()));
    QClearWaitDlg wait;
    wait.exec();
    for (const QString& folder : decryptFolders())
        QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
}

QTEST_MAIN(TestDecryptPrivacy)
#include "tst_decryptprivacy.moc"
