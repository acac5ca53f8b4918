/*
 * Tests QModalDialogAnswer, which is built before a modal dialog runs and then clicks the button
 * it was given once that dialog shows. Each test creates the answer first and then calls exec().
 * Afterwards it reads answered(), failure() and dialog(). A button is named by its object name or
 * by its text without the ampersand. The dialog may be filtered by object name or by class name.
 */
#include "EventWait.h"
#include "QModalDialogAnswer.h"

#include <QDialog>
#include <QPushButton>
#include <QtTest>

namespace {

// A dialog with an OK button (object name "btnOk") that ends it with 7 and a
// "&Later" button without object name that ends it with 9.
class TwoButtonDialog : public QDialog
{
public:
    TwoButtonDialog()
    {
        // The object name lets the "dialog by object name" row match this dialog, and deriving
        // from QDialog lets the "dialog by class" row match it too.
        setObjectName(QStringLiteral("TwoButtonDialog"));
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(QStringLiteral("btnOk"));
        ok->move(10, 10);
        auto* later = new QPushButton(QStringLiteral("&Later"), this);
        later->move(100, 10);
        connect(ok, &QPushButton::clicked, this, [this] { done(7); });
        connect(later, &QPushButton::clicked, this, [this] { done(9); });
        resize(220, 60);
    }
};

} // namespace

class TestModalDialogAnswer : public QObject
{
    Q_OBJECT

private slots:
    void clicksTheNamedButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialogName");
        QTest::addColumn<int>("result");
        // Each row gives a button name, a dialog filter and the code that button passes to done().
        // An empty filter accepts any modal dialog.
        QTest::newRow("object name, any dialog") << "btnOk" << QString() << 7;
        QTest::newRow("text without ampersand") << "Later" << QString() << 9;
        QTest::newRow("dialog by object name") << "btnOk" << "TwoButtonDialog" << 7;
        QTest::newRow("dialog by class") << "btnOk" << "QDialog" << 7;
    }

    void clicksTheNamedButton()
    {
        QFETCH(QString, button);
        QFETCH(QString, dialogName);
        QFETCH(int, result);

        TwoButtonDialog dialog;
        QWidget* inspected = nullptr;
        QModalDialogAnswer answer(button, dialogName);
        // The inspector is handed the modal widget the answer found, so afterwards inspected must
        // be this very dialog.
        answer.setInspector([&inspected](QWidget* modal) { inspected = modal; });
        QCOMPARE(dialog.exec(), result);
        QVERIFY2(answer.answered(), qPrintable(answer.failure()));
        QCOMPARE(inspected, &dialog);
        QCOMPARE(answer.dialog(), &dialog);
    }

    void missingButtonRejectsTheDialog()
    {
        TwoButtonDialog dialog;
        // No button has the name btnNowhere, so nothing is clicked and the dialog ends Rejected.
        // failure() then names the button that was looked for.
        QModalDialogAnswer answer(QStringLiteral("btnNowhere"));
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(!answer.answered());
        QVERIFY(answer.failure().contains(QStringLiteral("btnNowhere")));
    }

    void noDialogEndsWithAFailure()
    {
        // No dialog is ever run here, so the answer has to give up on its own. WAIT_FOR polls
        // until failure() says nothing came in time.
        QModalDialogAnswer answer(QStringLiteral("btnOk"), QString(), 50);
        WAIT_FOR(answer.failure().contains(QStringLiteral("in time")));
        QVERIFY(!answer.answered());
    }

    void otherModalDialogIsLeftAlone()
    {
        TwoButtonDialog dialog;
        // Two answers wait at once. The one filtered on SomeOtherDialog must not touch this
        // dialog, so only "Later" is clicked and exec() returns 9.
        QModalDialogAnswer wrong(QStringLiteral("btnOk"), QStringLiteral("SomeOtherDialog"));
        QModalDialogAnswer right(QStringLiteral("Later"));
        QCOMPARE(dialog.exec(), 9);
        QVERIFY(right.answered());
        QVERIFY(!wrong.answered());
        QVERIFY(!wrong.dialog());
    }
};

QTEST_MAIN(TestModalDialogAnswer)
#include "tst_modaldialoganswer.moc"
