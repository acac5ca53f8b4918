/*
 * Qt Test cases check how QTKStandardDialog places its bottom policy buttons and title bar
 * buttons. They also check that buttons are styled through the QTKInitStyleManager registry.
 * initTestCase registers hundredWideButton for buttons, so every bottom button is 100 by 30 and
 * positions can be worked out. init resets the transparent margins to 0 before each test, since
 * one test raises them to 8. policies reads each bottom button's user variant in layout order: 1
 * for cancel, 2 for affirm.
 */
#include "QProjectConfig.h"
#include "QTKBaseButton.h"
#include "QTKFontSubstitution.h"
#include "QTKInitStyleManager.h"
#include "QTKProjectPath.h"
#include "QTKStandardDialog.h"

#include <QPainter>
#include <QtTest>

namespace {

// The default button look of the tests: a 100 by 30 button.
void hundredWideButton(void* widget)
{
    // The registry hands the widget over as void*. The cast relies on this function being
    // registered only for the button style type.
    static_cast<QTKBaseButton*>(widget)->setFixedSize(100, 30);
}

QList<int> policies(const QTKStandardDialog& dialog)
{
    QList<int> values;
    // Follows the order bottomButtons returns, so the list shows left-to-right order as well as
    // which buttons exist.
    for (QTKBaseButton* button : dialog.bottomButtons())
        values << button->getUserVariant().toInt();
    return values;
}

} // namespace

class TestStandardDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Runs once for the whole class. The button style and the dialog top and bottom values
        // stay in force for every test.
        QTKFontSubstitution::install();
        QTKInitStyleManager::getInstance()->setControlStyleFun(TK_UI::TKStyleButton, hundredWideButton);
        QProjectConfig::getProjectConfig()->setDlgTopAndBottom(22, 50);
    }

    // transparentMarginsMoveEveryButton sets margins of 8. Resetting here keeps them out of the
    // other layouts.
    void init() { QProjectConfig::getProjectConfig()->setTransparentMargins(0); }

    void cannotBeResizedButMoves()
    {
        QTKStandardDialog dialog;
        QCOMPARE(dialog.bottomButtons().size(), 0);
        // Hover is off but mouse tracking is on, and a new dialog has no bottom buttons.
        QVERIFY(!dialog.testAttribute(Qt::WA_Hover));
        QVERIFY(dialog.testAttribute(Qt::WA_MouseTracking));
    }

    void policyOrdersCancelThenAffirm()
    {
        QTKStandardDialog dialog;
        dialog.resize(400, 200);
        // Right after construction false is already set: nothing changes.
        dialog.setCancelOkLocat(false);
        dialog.setButtonPolicy(QTKStandardDialog::PolicyCancelAffirm);
        // Cancel (1) comes before affirm (2) by default.
        QCOMPARE(policies(dialog), (QList<int>{1, 2}));

        QTKBaseButton* cancel = dialog.getPolicyBtn(QTKStandardDialog::PolicyCancel);
        QTKBaseButton* affirm = dialog.getPolicyBtn(QTKStandardDialog::PolicyAffirm);
        QVERIFY(cancel && affirm);
        // As far from the bottom edge as from the right one.
        QCOMPARE(affirm->pos(), QPoint(280, 150));
        // The affirm button's right edge is 20 pixels from the 400 wide dialog: 400 - 20 - 100 =
        // 280. Cancel sits 16 pixels further left at 164.
        QCOMPARE(cancel->pos(), QPoint(280 - 16 - 100, 150));

        dialog.setCancelOkLocat(true);
        // true swaps the pair: affirm now takes cancel's 164 and cancel takes 280.
        QCOMPARE(policies(dialog), (QList<int>{2, 1}));
        QCOMPARE(affirm->x(), 164);
        QCOMPARE(cancel->x(), 280);

        // A new policy keeps the chosen order.
        dialog.setButtonPolicy(QTKStandardDialog::PolicyCancelAffirm);
        QCOMPARE(policies(dialog), (QList<int>{2, 1}));
        // No extra button was added, so the Other policy finds nothing.
        QCOMPARE(dialog.getPolicyBtn(QTKStandardDialog::PolicyOther), nullptr);
    }

    void singleButtonPolicies()
    {
        QTKStandardDialog dialog;
        dialog.setButtonPolicy(QTKStandardDialog::PolicyAffirm);
        QCOMPARE(policies(dialog), QList<int>{2});
        dialog.setButtonPolicy(QTKStandardDialog::PolicyNone);
        // PolicyNone removes the previous policy's buttons.
        QVERIFY(dialog.bottomButtons().isEmpty());
        QTKBaseButton* extra = dialog.addButton();
        // A button from addButton is what the Other policy returns.
        QCOMPARE(dialog.getPolicyBtn(QTKStandardDialog::PolicyOther), extra);
    }

    void hiddenButtonTakesNoRoom()
    {
        QTKStandardDialog dialog;
        dialog.resize(400, 200);
        dialog.setButtonPolicy(QTKStandardDialog::PolicyCancelAffirm);
        dialog.setCancelOkLocat(true);
        dialog.getPolicyBtn(QTKStandardDialog::PolicyCancel)->hide();
        dialog.resetBottomBtnLocation();
        // With the swapped order cancel is rightmost. Hiding it and relaying out moves affirm into
        // the free 280 slot instead of leaving a gap.
        QCOMPARE(dialog.getPolicyBtn(QTKStandardDialog::PolicyAffirm)->x(), 280);
    }

    void transparentMarginsMoveEveryButton()
    {
        QProjectConfig::getProjectConfig()->setTransparentMargins(8);
        QTKStandardDialog dialog;
        // 416 by 216 is the 400 by 200 dialog plus the 8 pixel margin on each side.
        dialog.resize(416, 216);
        dialog.addCloseBtn(QTKProjectPath::getResourcePath("/image/btn_close.png"), true);
        dialog.addMinBtn(QTKProjectPath::getResourcePath("/image/btn_min.png"), true);
        dialog.addMaxBtn(QTKProjectPath::getResourcePath("/image/btn_max.png"), false);
        dialog.setButtonPolicy(QTKStandardDialog::PolicyAffirm);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        // Close, min and max run left to right, 20 pixels apart. Max is placed even though it was
        // added with false.
        QCOMPARE(dialog.closeButton()->pos(), QPoint(16, 13));
        QCOMPARE(dialog.minButton()->pos(), QPoint(36, 13));
        QCOMPARE(dialog.maxButton()->pos(), QPoint(56, 13));
        // Right and bottom gaps are 1 + 8 + 19: (416 - 128, 216 - 58) = (288, 158).
        QCOMPARE(dialog.getPolicyBtn(QTKStandardDialog::PolicyAffirm)->pos(), QPoint(416 - 1 - 8 - 19 - 100, 216 - 1 - 8 - 19 - 30));

        dialog.setTransDlg(false);
        dialog.resetControlLocation();
        // Turning transparency off and relaying out moves close from (16, 13) to (9, 6) and drops
        // the 8 from the affirm gaps.
        QCOMPARE(dialog.closeButton()->pos(), QPoint(9, 6));
        QCOMPARE(dialog.getPolicyBtn(QTKStandardDialog::PolicyAffirm)->pos(), QPoint(416 - 1 - 19 - 100, 216 - 1 - 19 - 30));
    }

    void titleButtons()
    {
        QTKStandardDialog dialog;
        const QString close = QTKProjectPath::getResourcePath("/image/btn_close.png");
        dialog.addCloseBtn(close, true);
        // Adding close twice leaves a single button whose tooltip is "Close".
        dialog.addCloseBtn(close, true);
        int closeButtons = 0;
        for (QTKBaseButton* button : dialog.findChildren<QTKBaseButton*>())
            closeButtons += button->toolTip() == QStringLiteral("Close");
        QCOMPARE(closeButtons, 1);
        QCOMPARE(dialog.closeButton()->size(), QSize(16, 16));
        // The close button takes the 16 by 16 size of its picture and is custom drawn.
        QVERIFY(dialog.closeButton()->isCustomDraw());

        dialog.addMinBtn(QTKProjectPath::getResourcePath("/image/btn_min.png"), false);
        dialog.addMaxBtn(QTKProjectPath::getResourcePath("/image/btn_max.png"), true);
        dialog.addRestoreBtn(QTKProjectPath::getResourcePath("/image/btn_restore.png"), true);
        QVERIFY(!dialog.minButton()->isEnabled());
        // Min added with false is both disabled and hidden. Max ends up disabled after restore is
        // added, and restore is enabled with no tooltip.
        QVERIFY(dialog.minButton()->isHidden());
        QVERIFY(!dialog.maxButton()->isEnabled());
        QVERIFY(dialog.restoreButton()->isEnabled());
        QVERIFY(dialog.restoreButton()->toolTip().isEmpty());
    }

    void bottomButtonsAreStyledThroughTheRegistry()
    {
        // With no button style registered, setting a policy logs a warning whose note ends in the
        // policy value 2. The button is still created.
        QTKInitStyleManager::getInstance()->removeControlStyle(TK_UI::TKStyleButton);
        QTKStandardDialog dialog;
        QTest::ignoreMessage(QtWarningMsg, "Warning!!!QTKInitStyleManager::InitStyle:type(2)tagName(Common) "
                                           "StyleFun not configured!note(QTKStandardDialog::btn:2)");
        dialog.setButtonPolicy(QTKStandardDialog::PolicyAffirm);
        QVERIFY(dialog.getPolicyBtn(QTKStandardDialog::PolicyAffirm));
        // Registers the style again so later tests still get 100 by 30 buttons.
        QTKInitStyleManager::getInstance()->setControlStyleFun(TK_UI::TKStyleButton, hundredWideButton);
    }
};

QTEST_MAIN(TestStandardDialog)
#include "tst_standarddialog.moc"
