/*
 * Drives the progress, success and failure backup pages through an AppChoice that is rebuilt
 * before each test, and checks their texts, layout, signals and analytics events. A message
 * handler installed once in initTestCase pulls the event number out of each matching debug line
 * into g_events. init empties that list, so each test compares only the events its own clicks
 * caused. Every page first goes through attach. Text checks go through labelWithText, which
 * searches only the labels visible inside the page.
 */
#include "AppChoice.h"
#include "QBackupFailWgt.h"
#include "QBackupProgressWgt.h"
#include "QBackupSuccessWgt.h"
#include "QTKBaseButton.h"
#include "QTKFontSubstitution.h"
#include "QTestInterfaceLanguage.h"
#include "UrlRecorder.h"

#include <QLabel>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The analytics events the pages asked for, read from the delegate's debug line.
QList<int> g_events;
// Handler that was active before recordEvents; every message is passed on to it so normal log
// output still appears.
QtMessageHandler g_previousHandler = nullptr;

// Only messages that start with QGAInfoDelegate::sendInfo followed by digits count: for
// "QGAInfoDelegate::sendInfo 12 ..." the captured 12 is appended. All messages, matching or not,
// are then forwarded.
void recordEvents(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    static const QRegularExpression sent(QStringLiteral("^QGAInfoDelegate::sendInfo (\\d+)"));
    const QRegularExpressionMatch match = sent.match(message);
    if (match.hasMatch())
        g_events.append(match.captured(1).toInt());
    g_previousHandler(type, context, message);
}


QStringList texts(const QList<QLabel*>& labels)
{
    QStringList result;
    for (QLabel* label : labels)
        result << label->text();
    return result;
}

// Asks getNoteLabel for 0, 1, 2 and so on, and stops at the first null. Notes at indices 0 to 2
// give three labels in index order, and a gap in the indices would cut the list short there.
QList<QLabel*> noteLines(QBaseTransferWgt& page)
{
    QList<QLabel*> lines;
    for (int i = 0; page.getNoteLabel(i); ++i)
        lines << page.getNoteLabel(i);
    return lines;
}

// Returns the first label under page whose text contains part as a substring, or nullptr.
// isVisibleTo(&page) ignores whether page itself is shown, so this works on pages never shown,
// while labels hidden inside the page are skipped.
QLabel* labelWithText(QWidget& page, const QString& part)
{
    for (QLabel* label : page.findChildren<QLabel*>())
        if (label->isVisibleTo(&page) && label->text().contains(part))
            return label;
    return nullptr;
}

} // namespace

class TestBackupPages : public QObject
{
    Q_OBJECT

private:
    // Fresh for every test: a page made where the last one was is a new observer.
    QScopedPointer<AppChoice> m_app;
    QTestInterfaceLanguage m_language;

    // The page is attached to the current AppChoice before updateToChange runs. It is then fixed
    // at 911 by 640, so the layout checks do not depend on a default size.
    template <class Page>
    void attach(Page& page)
    {
        m_app->attach(&page);
        page.updateToChange();
        page.resize(911, 640);
    }

private slots:
    void initTestCase()
    {
        QTKFontSubstitution::install();
        QVERIFY(m_language.isLoaded());
        g_previousHandler = qInstallMessageHandler(recordEvents);
    }

    void init()
    {
        m_language.use(TK_PRO::LANG_ENGLISH);
        // Cleared here so a QCOMPARE on g_events never sees events left over from an earlier test.
        g_events.clear();
        m_app.reset(new AppChoice);
    }

    // The title switches at 20 percent: 19.99 still shows the first stage, while 20 and anything
    // above show the second.
    void progressTitleFollowsTheProgress_data()
    {
        QTest::addColumn<float>("percent");
        QTest::addColumn<QString>("title");
        QTest::newRow("start") << 0.0f << "Checking app state...";
        QTest::newRow("19.99") << 19.99f << "Checking app state...";
        QTest::newRow("20") << 20.0f << "Backing up data in the source device...";
        QTest::newRow("done") << 100.0f << "Backing up data in the source device...";
    }

    void progressTitleFollowsTheProgress()
    {
        QFETCH(float, percent);
        QFETCH(QString, title);
        QBackupProgressWgt page;
        attach(page);
        page.setProgress(percent);
        QVERIFY(labelWithText(page, title));
        QCOMPARE(page.progress(), percent);
    }

    void resetViewStartsOverAndALanguageChangeKeepsTheStage()
    {
        QBackupProgressWgt page;
        attach(page);
        page.setProgress(63.5f);
        // resetView must bring back progress 0, the first-stage title and the 0% text.
        page.resetView();
        QCOMPARE(page.progress(), 0.0f);
        QVERIFY(labelWithText(page, QStringLiteral("Checking app state...")));
        QVERIFY(labelWithText(page, QStringLiteral("0%")));

        // 42 is past the 20 percent switch. After the language change and retranslateUi, the
        // German form of the second-stage title must appear, so retranslation keeps the stage
        // instead of resetting it.
        page.setProgress(42);
        m_language.use(TK_PRO::LANG_GERMAN);
        page.retranslateUi();
        const QString german = m_language.translated(QStringLiteral("Backing up data in the source device..."),
                                                     TK_PRO::LANG_GERMAN);
        QVERIFY(german != QStringLiteral("Backing up data in the source device..."));
        QVERIFY(labelWithText(page, german));
    }

    void progressPageNamesAppAndDeviceAndListsTheNotes()
    {
        QBackupProgressWgt page;
        attach(page);
        // The angle brackets must come out as &lt; and &gt;, so the device name is shown as text
        // and not read as markup.
        page.setShowDeviceName(QStringLiteral("Ana's <iPhone>"), QString());
        QVERIFY(labelWithText(page, QStringLiteral("Backing up WhatsApp data in ")));
        QVERIFY(labelWithText(page, QStringLiteral("Ana's &lt;iPhone&gt;")));
        QVERIFY(labelWithText(page, QStringLiteral("Note:")));
        QCOMPARE(texts(noteLines(page)),
                 QStringList({"1. Please keep the device connected to the computer.",
                              "2. Please keep the device's screen unlocked.",
                              "3. When there's a lot of data, it might take a while. Please be patient."}));
    }

    void successPageTextsAndButtonRow()
    {
        QBackupSuccessWgt page;
        attach(page);
        page.retranslateUi();
        page.setShowDeviceName(QStringLiteral("Work Phone"), QString());
        // Shown and exposed because the isVisible checks below are only true for a shown window.
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        QVERIFY(labelWithText(page, QStringLiteral("WhatsApp Data Backup Succeed!")));
        QLabel* issue = labelWithText(page, QStringLiteral("has been successfully backed up! You can restore or export it."));
        QVERIFY(issue);
        QVERIFY(issue->text().contains(QStringLiteral("Work Phone")));
        QCOMPARE(page.restoreButton()->text(), QStringLiteral("Restore"));
        QCOMPARE(page.exportButton()->text(), QStringLiteral("Export"));
        QCOMPARE(page.doneButton()->text(), QStringLiteral("Done"));
        QVERIFY(!page.backButton()->isVisible());

        // The buttons sit in one row 30 pixels below the issue label; bottom() is its last pixel
        // row, so +1 is the first row under it. Each next button starts at right() + 11, leaving a
        // 10-pixel gap. With restore at x 100 and width 170, right() is 269 and export starts at
        // 280.
        const int row = issue->geometry().bottom() + 1 + 30;
        QCOMPARE(page.restoreButton()->geometry().topLeft(), QPoint(issue->x(), row));
        QCOMPARE(page.exportButton()->pos(), QPoint(page.restoreButton()->geometry().right() + 11, row));
        QCOMPARE(page.doneButton()->pos(), QPoint(page.exportButton()->geometry().right() + 11, row));
        for (QTKBaseButton* button : {page.restoreButton(), page.exportButton(), page.doneButton()}) {
            QVERIFY(button->isVisible());
            QCOMPARE(button->size(), QSize(170, 44));
        }
    }

    void successButtonsLeadOnAndAreCounted_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<int>("event");
        // Each row gives the button, the signal it must emit as SIGNAL text for QSignalSpy, and
        // the single analytics event number expected.
        QTest::newRow("Restore") << "restore" << QByteArray(SIGNAL(emitBackToRestore())) << 10;
        QTest::newRow("Export") << "export" << QByteArray(SIGNAL(emitBackToExport())) << 11;
        QTest::newRow("Done") << "done" << QByteArray(SIGNAL(emitBackToStart())) << 12;
    }

    void successButtonsLeadOnAndAreCounted()
    {
        QFETCH(QString, button);
        QFETCH(QByteArray, signal);
        QFETCH(int, event);
        QBackupSuccessWgt page;
        attach(page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QSignalSpy spy(&page, signal.constData());
        QTKBaseButton* target = button == QLatin1String("restore") ? page.restoreButton()
                                : button == QLatin1String("export") ? page.exportButton()
                                                                    : page.doneButton();
        QTest::mouseClick(target, Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        // Exactly one event per click; a missing or extra sendInfo line fails here.
        QCOMPARE(g_events, QList<int>({event}));
    }

    void failButtonsLeadOnAndAreCounted_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<int>("event");
        QTest::newRow("Retry") << "retry" << QByteArray(SIGNAL(emitRetry())) << 15;
        // Feedback has no spied signal; its click is judged by one entry in the mailto recorder's
        // opened list.
        QTest::newRow("Feedback") << "feedback" << QByteArray() << 14;
        QTest::newRow("home") << "home" << QByteArray(SIGNAL(emitBackToHome())) << 16;
        QTest::newRow("Back") << "back" << QByteArray(SIGNAL(emitBack())) << 17;
    }

    void failButtonsLeadOnAndAreCounted()
    {
        QFETCH(QString, button);
        QFETCH(QByteArray, signal);
        QFETCH(int, event);
        UrlRecorder mail(QStringLiteral("mailto"));
        QBackupFailWgt page;
        attach(page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(labelWithText(page, QStringLiteral("WhatsApp Data Backup Failed!")));
        QCOMPARE(page.retryButton()->text(), QStringLiteral("Retry"));
        QCOMPARE(page.feedbackButton()->text(), QStringLiteral("Feedback"));

        // Null for the feedback row, whose QByteArray is empty, so the check below falls back to
        // the mail recorder.
        QScopedPointer<QSignalSpy> spy(signal.isEmpty() ? nullptr : new QSignalSpy(&page, signal.constData()));
        QTKBaseButton* target = button == QLatin1String("retry")      ? page.retryButton()
                                : button == QLatin1String("feedback") ? page.feedbackButton()
                                : button == QLatin1String("home")     ? page.homeButton()
                                                                      : page.backButton();
        // All four buttons, back included, must be visible on the failure page, unlike the success
        // page, whose back button is hidden.
        QVERIFY(target->isVisible());
        QTest::mouseClick(target, Qt::LeftButton);
        if (spy)
            QCOMPARE(spy->count(), 1);
        else
            QCOMPARE(mail.opened.size(), 1);
        QCOMPARE(g_events, QList<int>({event}));
    }
};

QTEST_MAIN(TestBackupPages)
#include "tst_backuppages.moc"
