/*
 * Checks the base operate page's back button and its part as an observer of an AppChoice subject.
 * The back button starts hidden, is gated by setBackEnable, and its tooltip follows the interface
 * language after retranslateUi. CountingPage overrides updateToChange to count how often the
 * subject notifies it.
 */
#include "AppChoice.h"
#include "QBaseOperateWgt.h"
#include "QTKBaseButton.h"
#include "QTestInterfaceLanguage.h"

#include <QtTest>

namespace {

// A page that counts what it was told.
class CountingPage : public QBaseOperateWgt
{
public:
    int updates = 0;
    // Counts every notification the page receives.
    void updateToChange() override { ++updates; }
};

} // namespace

class TestOperatePage : public QObject
{
    Q_OBJECT

private slots:
    void theBackButtonStaysHiddenUntilThePageShowsIt()
    {
        QBaseOperateWgt page;
        QSignalSpy backs(&page, &QBaseOperateWgt::emitBack);
        page.resize(400, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTKBaseButton* back = page.backButton();
        QVERIFY(back->isHidden());
        // A click where the hidden button sits does not reach it, so emitBack stays silent.
        QTest::mouseClick(&page, Qt::LeftButton, Qt::NoModifier, back->geometry().center());
        QCOMPARE(backs.size(), 0);

        page.setBackEnable(false);
        QVERIFY(!back->isEnabled());
        // Even when shown by hand, a disabled button emits nothing when clicked.
        back->show();
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(backs.size(), 0);

        page.setBackEnable(true);
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(backs.size(), 1);
    }

    void theBackButtonIsNamedInTheInterfaceLanguage()
    {
        QTestInterfaceLanguage language;
        QVERIFY(language.isLoaded());
        QBaseOperateWgt page;
        QCOMPARE(page.backButton()->toolTip(), QStringLiteral("Back"));
        language.use(TK_PRO::LANG_GERMAN);
        // The tooltip changes only when retranslateUi is called after the language switch.
        page.retranslateUi();
        QCOMPARE(page.backButton()->toolTip(), language.translated(QStringLiteral("Back"), TK_PRO::LANG_GERMAN));
        QVERIFY(page.backButton()->toolTip() != QStringLiteral("Back"));
    }

    void aPageLearnsTheAppFromItsSubject()
    {
        CountingPage page;
        QCOMPARE(page.getAppType(), 0);
        AppChoice subject(8);
        subject.attach(&page);
        // One notify calls updateToChange once on the attached page and gives it the subject's app
        // type 8. After that, getProjectType reads 2.
        subject.notify();
        QCOMPARE(page.updates, 1);
        QCOMPARE(page.getAppType(), 8);
        QCOMPARE(page.getProjectType(), 2);
    }
};

QTEST_MAIN(TestOperatePage)
#include "tst_operatepage.moc"
