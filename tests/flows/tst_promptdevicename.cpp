/*
 * Checks that a device prompt raised by the start page's trust or find-my check retitles itself
 * when the simulated device is renamed while the prompt is open. The device starts with the fault
 * that makes the check show its prompt. While the prompt is up, a PromptWatcher callback records
 * the title, renames the device, waits for the new name, and then removes the fault so the check
 * passes and the call returns.
 */
#include "EventWait.h"
#include "QBaseDeviceStepWgt.h"
#include "QBaseStartWgt.h"
#include "QDeviceTrustDlg.h"
#include "QDeviceTrustWgt.h"
#include "QFindMyIphoneDlg.h"
#include "QFindMyIphoneWgt.h"
#include "QTKFontSubstitution.h"
#include "StartPageLab.h"
#include "ravel_device_sim.h"

#include <QLabel>
#include <QtTest>

class TestPromptDeviceName : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QTKFontSubstitution::install(); }

    // Each row names the prompt, the device fact that triggers it, and the value that does so: a
    // device that does not trust brings the trust prompt, and the find-my setting switched on
    // brings its own prompt.
    void renamingTheDeviceWhileThePromptShowsChangesItsTitle_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("fact");
        QTest::addColumn<bool>("value");
        QTest::newRow("trust, device not trusting") << "trust" << "trusted" << false;
        QTest::newRow("Find My, switched on") << "find my" << "findMy" << true;
    }

    // The start page's check waits in the prompt; renaming the device while it
    // shows reaches the prompt through the page's own name refresh.
    void renamingTheDeviceWhileThePromptShowsChangesItsTitle()
    {
        QFETCH(QString, prompt);
        QFETCH(QString, fact);
        QFETCH(bool, value);

        StartPageLab lab;
        QVERIFY(lab.addIPhone(QStringLiteral("PROMPT-RENAME"), {{"name", "Mara's iPhone"}, {fact, value}}));
        QBaseStartWgt page;
        page.setDeviectListener(&lab.listener());
        const QString id = lab.idOf(QStringLiteral("PROMPT-RENAME"));

        QStringList titles;
        // A failing QVERIFY inside the callback returns only from the lambda. The title count
        // checked after the call catches a callback that stopped early.
        PromptWatcher watcher([&](QDialog* shown, const QString& kind) {
            // The cast is chosen by the watcher's kind string, so each prompt's title is reached
            // through its own page type.
            QLabel* title = kind == QLatin1String("trust")
                                ? static_cast<QDeviceTrustDlg*>(shown)->page()->stepPanel()->titleLabel()
                                : static_cast<QFindMyIphoneDlg*>(shown)->page()->stepPanel()->titleLabel();
            titles << title->text();
            QVERIFY(devt_sim_set_name("PROMPT-RENAME", "Kitchen iPhone"));
            // The '>' makes the match require the name right after a tag in the title's markup.
            WAIT_FOR(title->text().contains(QStringLiteral(">Kitchen iPhone")));
            titles << title->text();
            // The prompt must still be open after the rename; only removing the fault below lets
            // the check end.
            QVERIFY(shown->isVisible());
            // Fixed, so the check ends.
            if (kind == QLatin1String("trust"))
                QVERIFY(devt_sim_set_trusted("PROMPT-RENAME", true));
            else
                QVERIFY(devt_sim_set_find_my("PROMPT-RENAME", false));
        });
        // The checks below rely on the prompt having appeared and been answered within this call;
        // passed holds the check's result.
        const bool passed = prompt == QLatin1String("trust") ? page.onDeviceTrust(id) : page.onFindMyIphone(id);

        // Exactly one prompt, of the row's kind, may have shown.
        QCOMPARE(watcher.seen(), QStringList{prompt});
        QVERIFY(passed);
        QCOMPARE(titles.size(), 2);
        QVERIFY2(titles.first().contains(QStringLiteral(">Mara's iPhone")), qPrintable(titles.first()));
        // The second title must hold no part of the old name.
        QVERIFY2(!titles.last().contains(QStringLiteral("Mara")), qPrintable(titles.last()));
    }
};

QTEST_MAIN(TestPromptDeviceName)
#include "tst_promptdevicename.moc"
