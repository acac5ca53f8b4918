/*
 * Qt Test cases for the busy, unlock, note and text message dialogs and the embedded busy panel:
 * fixed sizes, key handling, escaped device names, cancel signalling, button and label layout, and
 * when the spinner animates. The modal checks schedule a zero-delay timer before calling exec(),
 * so their closure runs inside the dialog's own event loop, acts on the open dialog, then ends it.
 */
#include "QNoteMessageBox.h"
#include "QProgressIndicator.h"
#include "QTKBaseButton.h"
#include "QTextMessageBox.h"
#include "QWaitIndicatorDlgEx.h"
#include "QWaitProgressWgt.h"
#include "QWaitUnlockDlg.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class tst_WaitDialogs : public QObject
{
    Q_OBJECT

private slots:
    void sizes();
    void closingKeysAreSwallowed_data();
    void closingKeysAreSwallowed();
    void unlockPromptNamesTheDeviceAsText();
    void cancelOfTheBusyDialogOnlyAsks();
    void richMessageIsSizedByItsPlainText();
    void noteBoxTopPartButtonsAndLink();
    void busyPanelTurnsOnlyWhileShown();
};

void tst_WaitDialogs::sizes()
{
    QWaitIndicatorDlg busy;
    QCOMPARE(busy.size(), QSize(316, 186));
    QWaitIndicatorDlgEx busyWithCancel;
    QCOMPARE(busyWithCancel.size(), QSize(316, 205));
    QWaitUnlockDlg unlock;
    QCOMPARE(unlock.size(), QSize(316, 301));
}

void tst_WaitDialogs::closingKeysAreSwallowed_data()
{
    QTest::addColumn<bool>("unlockPrompt");
    QTest::addColumn<int>("key");
    // Each dialog kind gets one row per closing key, six rows in all.
    for (const bool unlock : {false, true}) {
        const char* name = unlock ? "unlock prompt" : "busy dialog";
        QTest::addRow("%s Escape", name) << unlock << int(Qt::Key_Escape);
        QTest::addRow("%s Return", name) << unlock << int(Qt::Key_Return);
        QTest::addRow("%s Enter", name) << unlock << int(Qt::Key_Enter);
    }
}

void tst_WaitDialogs::closingKeysAreSwallowed()
{
    QFETCH(bool, unlockPrompt);
    QFETCH(int, key);
    // The scoped pointer deletes the dialog on every exit path, including a failed check.
    QScopedPointer<QDialog> dialog(unlockPrompt ? static_cast<QDialog*>(new QWaitUnlockDlg)
                                                : static_cast<QDialog*>(new QWaitIndicatorDlg));
    bool stillOpen = false;
    // The timer only fires once exec() is spinning its loop, so the key clicks reach a shown modal
    // dialog; using the dialog as context drops the callback if the dialog is gone first.
    QTimer::singleShot(0, dialog.data(), [&] {
        QTest::keyClick(dialog.data(), Qt::Key(key));
        QTest::keyClick(dialog.data(), Qt::Key(key));
        stillOpen = dialog->isVisible();
        // Seven is neither Accepted nor Rejected, so exec() returning it proves the timer ended
        // the dialog rather than a key.
        dialog->done(7);
    });
    QCOMPARE(dialog->exec(), 7);
    QVERIFY(stillOpen);
}

void tst_WaitDialogs::unlockPromptNamesTheDeviceAsText()
{
    QWaitUnlockDlg unlock;
    unlock.setIphoneName("<b>Mara</b>'s iPhone");
    QLabel* message = unlock.findChild<QLabel*>();
    QVERIFY(message);
    // The name is HTML-escaped inside the link, so markup in a device name shows as literal text.
    QCOMPARE(message->text(), QStringLiteral("Please unlock <a style='color: #2782e1;'>&lt;b&gt;Mara&lt;/b&gt;'s iPhone</a> to continue."));

    QTimer::singleShot(0, &unlock, [&] { QTest::mouseClick(unlock.closeButton(), Qt::LeftButton); });
    QCOMPARE(unlock.exec(), int(QDialog::Rejected));
}

void tst_WaitDialogs::cancelOfTheBusyDialogOnlyAsks()
{
    QWaitIndicatorDlgEx busy;
    busy.setMessage("Scanning the backup...");
    busy.show();
    QSignalSpy cancels(&busy, &QWaitIndicatorDlgEx::emitBtnCancel);
    QTKBaseButton* cancel = busy.findChild<QTKBaseButton*>();
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    // Cancel's bottom edge sits 37 px above the dialog's bottom edge.
    QCOMPARE(cancel->y(), busy.height() - cancel->height() - 37);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QCOMPARE(cancels.count(), 1);
    // The click only emits the signal; the dialog stays open for the receiver to decide.
    QVERIFY(busy.isVisible());
}

void tst_WaitDialogs::richMessageIsSizedByItsPlainText()
{
    QTextMessageBox box;
    const QString rich = QStringLiteral("Please <a href='LINK_BACK_UP'>back up</a> <b>Mara's iPhone</b> first.");
    box.setShowMessage(rich, QString(), QTKMessageBox::Warning, QTKMessageBox::StyleOk);
    // getMessage() strips the tags while the label keeps the rich text, and after show() the label
    // fills getTextRect().
    QCOMPARE(box.getMessage(), QStringLiteral("Please back up Mara's iPhone first."));
    QCOMPARE(box.messageLabel()->text(), rich);
    box.show();
    QCOMPARE(box.messageLabel()->geometry(), box.getTextRect());
}

void tst_WaitDialogs::noteBoxTopPartButtonsAndLink()
{
    QNoteMessageBox box;
    box.setMessage("WhatsApp data on Jonas's iPhone will be overwritten, sure to continue?");
    box.setNote("You can <a href='LINK_BACK_UP'>back up</a> the data first.");
    QCOMPARE(box.getTopDlgHeight(), 30);
    const int shownY = box.messageLabel()->y();
    const int shownHeight = box.height();
    QCOMPARE(shownY, 50);
    QCOMPARE(box.width(), 316);

    // Hiding the top part cuts it from 30 to 18, shifting the message and whole box up by 12; the
    // note starts 12 px below the message's last row.
    box.hiddenTopWgt(true);
    QCOMPARE(box.getTopDlgHeight(), 18);
    QCOMPARE(box.messageLabel()->y(), shownY - 12);
    QCOMPARE(box.height(), shownHeight - 12);
    QCOMPARE(box.noteLabel()->y(), box.messageLabel()->geometry().bottom() + 1 + 12);

    box.show();
    QTKBaseButton* cancel = box.getPolicyBtn(QTKStandardDialog::PolicyCancel);
    QTKBaseButton* affirm = box.getPolicyBtn(QTKStandardDialog::PolicyAffirm);
    // The buttons straddle the centre with a 21 px gap: at width 316 the centre is 158, cancel
    // ends at 147 and affirm starts at 168.
    QCOMPARE(cancel->geometry().right() + 1, box.width() / 2 - 11);
    QCOMPARE(affirm->x(), box.width() / 2 + 10);
    QCOMPARE(affirm->y(), box.height() - 67);

    box.showOnlyButton(QTKStandardDialog::PolicyAffirm);
    QVERIFY(cancel->isHidden());
    QCOMPARE(affirm->width(), 200);
    // With one button it widens to 200 and centres: 158 - 100 = 58.
    QCOMPARE(affirm->x(), box.width() / 2 - 100);

    QSignalSpy links(&box, &QNoteMessageBox::emitLinkNote);
    // Emitting the label signal directly tests the forwarding without hit-testing a link.
    emit box.noteLabel()->linkActivated("LINK_BACK_UP");
    QCOMPARE(links.count(), 1);
    QCOMPARE(links.first().first().toString(), QStringLiteral("LINK_BACK_UP"));
}

void tst_WaitDialogs::busyPanelTurnsOnlyWhileShown()
{
    QWidget page;
    page.resize(300, 200);
    auto* busy = new QWaitProgressWgt(&page);
    busy->setGeometry(0, 0, 200, 150);
    QProgressIndicator* arc = busy->indicator();
    QCOMPARE(arc->size(), QSize(50, 50));
    QCOMPARE(arc->animationDelay(), 50);
    QVERIFY(!arc->isAnimated());

    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(arc->isAnimated());
    // QRect(0, 0, 200, 150).center() is (99, 74), the spinner's expected centre inside the panel.
    QCOMPARE(arc->geometry().center(), QRect(0, 0, 200, 150).center());

    // Hiding stops the animation at once and showing restarts it, with no event processing
    // between.
    busy->hide();
    QVERIFY(!arc->isAnimated());
    busy->show();
    QVERIFY(arc->isAnimated());
}

// The moc include is needed because the Q_OBJECT test class is declared in this .cpp file.
QTEST_MAIN(tst_WaitDialogs)
#include "tst_waitdialogs.moc"
