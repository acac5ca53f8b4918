/*
 * Tests the password dialog in two modes. Built with a backup folder and false, it checks the
 * typed password against that backup and shows a spinner while checking; a wrong password leaves
 * it open. Built with no arguments, it only collects text and hands it on when it finishes.
 * initTestCase writes two backups with the same password, the second with kSlowPasswordRounds.
 * Tests that must look at the dialog in the middle of a check use that second backup, so the check
 * is still running when they look.
 */
#include "BackupFolderFixture.h"
#include "EventWait.h"
#include "QCheckPasswordDlg.h"
#include "QIconLabel.h"
#include "QPasswordEdit.h"
#include "QTKBaseButton.h"
#include "QTKFontSubstitution.h"
#include "QTkCheckBoxEx.h"
#include "UrlRecorder.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// The ampersand and spaces make the exact checks on password() cover characters that escaping or
// trimming would alter.
const char* const kPassword = "tide & moon";

// Focuses the field first so the typed keys and the Return reach it; Return in the field is one
// way to start a check.
void typeAndReturn(QCheckPasswordDlg& dialog, const QString& text)
{
    dialog.passwordEdit()->setFocus();
    QTest::keyClicks(dialog.passwordEdit(), text);
    QTest::keyClick(dialog.passwordEdit(), Qt::Key_Return);
}

} // namespace

class TestCheckPasswordDlg : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_encrypted;
    QString m_slow;

    // A dialog that is shown and active, as the backup list shows it.
    static void showActive(QCheckPasswordDlg& dialog)
    {
        dialog.show();
        dialog.activateWindow();
        // The key clicks in the tests need an active window, so every test first waits for one.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
    }

private slots:
    void initTestCase()
    {
        QTKFontSubstitution::install();
        BackupFolderFixture::Backup backup;
        backup.password = QString::fromUtf8(kPassword);
        m_encrypted = m_dir.filePath(QStringLiteral("encrypted"));
        QVERIFY(BackupFolderFixture::write(m_encrypted, backup));
        // The same backup is written again with only the rounds raised, so m_slow accepts the same
        // password but takes longer to check.
        backup.passwordRounds = BackupFolderFixture::kSlowPasswordRounds;
        m_slow = m_dir.filePath(QStringLiteral("slow"));
        QVERIFY(BackupFolderFixture::write(m_slow, backup));
    }

    void theRightPasswordTypedWithReturnMakesExecReturnOne()
    {
        QCheckPasswordDlg dialog(m_encrypted, false);
        dialog.setDeviceName(QStringLiteral("Backup <1>"));
        // The device name is escaped into the prompt, so <1> appears as &lt;1&gt;.
        QVERIFY(dialog.promptLabel()->text().contains(QStringLiteral("Backup &lt;1&gt;")));
        // exec blocks in its own event loop, so the typing is queued to run inside it. If the
        // dialog never becomes active it is rejected, so exec returns 0 and the test fails instead
        // of hanging.
        QTimer::singleShot(0, &dialog, [&dialog] {
            if (QTest::qWaitForWindowActive(&dialog))
                typeAndReturn(dialog, QString::fromUtf8(kPassword));
            else
                dialog.reject();
        });
        QCOMPARE(dialog.exec(), 1);
        QCOMPARE(dialog.password(), QString::fromUtf8(kPassword));
        QVERIFY(dialog.errorTip()->isHidden());
    }

    void aWrongPasswordShowsTheErrorLookAndKeepsTheText()
    {
        QCheckPasswordDlg dialog(m_encrypted, false);
        showActive(dialog);
        QSignalSpy finished(&dialog, &QDialog::finished);
        typeAndReturn(dialog, QStringLiteral("tide and moon"));
        // Right after Return the check is running: the spinner shows, the field is read-only and
        // the note link is disabled until the check ends.
        QVERIFY(dialog.isChecking());
        QVERIFY(dialog.spinnerPanel()->isVisible());
        QVERIFY(dialog.passwordEdit()->isReadOnly());
        QVERIFY(!dialog.noteLabel()->isEnabled());

        WAIT_FOR(!dialog.isChecking());
        // A wrong password neither closes nor finishes the dialog. It shows the error tip and
        // keeps the typed text, and the field becomes editable again.
        QVERIFY(dialog.isVisible());
        QCOMPARE(finished.count(), 0);
        QVERIFY(dialog.errorTip()->isVisible());
        QCOMPARE(dialog.errorTip()->label()->text(), QStringLiteral("Incorrect password."));
        QVERIFY(dialog.passwordEdit()->errorState());
        QCOMPARE(dialog.passwordEdit()->text(), QStringLiteral("tide and moon"));
        QVERIFY(!dialog.passwordEdit()->isReadOnly());
        QVERIFY(dialog.noteLabel()->isEnabled());
        QVERIFY(dialog.spinnerPanel()->isHidden());

        // The next try first clears the error look, then checks the mended text.
        dialog.passwordEdit()->selectAll();
        typeAndReturn(dialog, QString::fromUtf8(kPassword));
        QVERIFY(dialog.isChecking());
        QVERIFY(dialog.errorTip()->isHidden());
        QVERIFY(!dialog.passwordEdit()->errorState());
        QVERIFY(finished.wait(EventWait::kDeadlineMs));
        QCOMPARE(finished.at(0).at(0).toInt(), 1);
    }

    // Only the last row starts a check; focus leaving the field does not, and neither Return nor
    // OK does while the field is empty. m_slow keeps a started check running when the row is
    // compared, and password() stays empty for rows that never checked.
    void onlyReturnInTheFieldOrOkStartsACheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("checking");
        QTest::newRow("focus leaves the field") << "secret" << "focus out" << false;
        QTest::newRow("Return on an empty field") << "" << "return" << false;
        QTest::newRow("OK on an empty field") << "" << "ok" << false;
        QTest::newRow("OK") << "secret" << "ok" << true;
    }

    void onlyReturnInTheFieldOrOkStartsACheck()
    {
        QFETCH(QString, text);
        QFETCH(QString, action);
        QFETCH(bool, checking);

        QCheckPasswordDlg dialog(m_slow, false);
        showActive(dialog);
        dialog.passwordEdit()->setFocus();
        QTest::keyClicks(dialog.passwordEdit(), text);
        if (action == QLatin1String("focus out"))
            dialog.okButton()->setFocus();
        else if (action == QLatin1String("return"))
            QTest::keyClick(dialog.passwordEdit(), Qt::Key_Return);
        else
            QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QCOMPARE(dialog.isChecking(), checking);
        QCOMPARE(dialog.spinnerPanel()->isVisible(), checking);
        QCOMPARE(dialog.password(), checking ? text : QString());
    }

    void closeAndEscapeAreIgnoredWhileChecking()
    {
        QCheckPasswordDlg dialog(m_slow, false);
        showActive(dialog);
        QSignalSpy finished(&dialog, &QDialog::finished);
        typeAndReturn(dialog, QStringLiteral("not it"));
        QVERIFY(dialog.isChecking());

        // The title bar button, close() and Escape are each tried while checking, and none of them
        // may end the dialog.
        QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
        dialog.close();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        QCOMPARE(finished.count(), 0);

        WAIT_FOR(!dialog.isChecking());
        // Even once the check is over, Escape leaves the dialog open; only the close button ends
        // it, and it finishes with 0.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), 0);
    }

    // An empty field ignores Return and needs OK. Leading, trailing and inner spaces are handed on
    // exactly as typed.
    void promptModeHandsOnWhatTheFieldHolds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("returnAnswers");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces and symbols") << " p@ss word " << true;
    }

    void promptModeHandsOnWhatTheFieldHolds()
    {
        QFETCH(QString, text);
        QFETCH(bool, returnAnswers);
        QCheckPasswordDlg dialog;
        showActive(dialog);
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.passwordEdit()->setFocus();
        QTest::keyClicks(dialog.passwordEdit(), text);
        QCOMPARE(dialog.password(), text);

        // Escape does not close; Return answers as OK once the field holds a password.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(finished.count(), 0);
        QVERIFY(!dialog.isChecking());
        // The start pages read the password when the dialog finishes; then it is gone.
        QString handedOn = QStringLiteral("unread");
        // Reads the password at the moment finished is emitted. The final compare shows password()
        // is empty afterwards, so a reader has to take it while finished is handled.
        connect(&dialog, &QDialog::finished, this, [&] { handedOn = dialog.password(); });
        QTest::keyClick(dialog.passwordEdit(), Qt::Key_Return);
        QCOMPARE(finished.count(), returnAnswers ? 1 : 0);
        // For the empty row Return did nothing, so OK is clicked. In this mode OK finishes with 1
        // even on an empty field, unlike the checking mode.
        if (!returnAnswers)
            QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), 1);
        QCOMPARE(handedOn, text);
        QCOMPARE(dialog.password(), QString());
    }

    void promptModeCloseButtonEndsWithZero()
    {
        QCheckPasswordDlg dialog;
        showActive(dialog);
        QSignalSpy finished(&dialog, &QDialog::finished);
        QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), 0);
    }

    void theEyeShowsAndHidesTheText()
    {
        QCheckPasswordDlg dialog;
        showActive(dialog);
        QPasswordEdit* edit = dialog.passwordEdit();
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QTest::mouseClick(edit->eyeBox(), Qt::LeftButton);
        QCOMPARE(edit->echoMode(), QLineEdit::Normal);
        QTest::mouseClick(edit->eyeBox(), Qt::LeftButton);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        // The eye box ends 12 pixels before the right edge. With a width of 300, right() must be
        // 287, leaving pixels 288 to 299.
        QCOMPARE(edit->eyeBox()->geometry().right(), edit->width() - 13);
    }

    void theNoteLinkOpensTheForgottenPasswordArticle()
    {
        UrlRecorder browser(QStringLiteral("https"));
        QCheckPasswordDlg dialog;
        QVERIFY(dialog.noteLabel()->text().contains(QStringLiteral("Solution for forgetting the backup password.")));
        // The link signal is emitted directly instead of clicking in the label text; exactly one
        // https URL must reach the recorder.
        emit dialog.noteLabel()->linkActivated(QStringLiteral("4"));
        QCOMPARE(browser.opened.size(), 1);
        QCOMPARE(browser.opened.at(0).scheme(), QStringLiteral("https"));
    }
};

QTEST_MAIN(TestCheckPasswordDlg)
#include "tst_checkpassworddlg.moc"
