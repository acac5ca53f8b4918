/*
 * Builds a dialog frame with title buttons at the top left and a row of policy-driven buttons at
 * the bottom right, and keeps them placed as the frame is laid out. Bottom buttons live in
 * m_bottomBtns in left-to-right order, and each stores its policy value as its user variant, which
 * getPolicyBtn searches. setButtonPolicy and setCancelOkLocat rebuild or reorder that list and
 * then call resetBottomBtnLocation, which places the visible buttons from the right.
 * resetControlLocation places the title buttons and then the bottom row. makeTitleButton keeps
 * exactly one button in each title slot.
 */
#include "QTKStandardDialog.h"

#include "QProjectConfig.h"
#include "QTKBaseButton.h"
#include "QTKInitStyleManager.h"

namespace {

// Title buttons sit this far from the painted frame's top and left, one pitch apart. Bottom
// buttons keep the inset from the right and bottom edges and the gap between each other.
constexpr int kTitleButtonTop = 5;
constexpr int kTitleButtonLeft = 8;
constexpr int kTitleButtonPitch = 20;
constexpr int kBottomRightInset = 19;
constexpr int kBottomButtonGap = 16;

} // namespace

QTKStandardDialog::QTKStandardDialog(QWidget* parent)
    : QTKDialog(parent, DrawResizable)
{
    setStretchPolicy(StretchNone);
    setCancelOkLocat(false);
}

// Deleting a child widget removes it from the dialog's children, so the base destructor does not
// delete these buttons a second time.
QTKStandardDialog::~QTKStandardDialog()
{
    delete m_closeBtn;
    delete m_minBtn;
    delete m_maxBtn;
    delete m_restoreBtn;
    qDeleteAll(m_bottomBtns);
}

void QTKStandardDialog::retranslateUi() {}

void QTKStandardDialog::setButtonPolicy(bottomBtnPolicy policy)
{
    // Every bottom button goes before the new set is built, including those made by addButton.
    qDeleteAll(m_bottomBtns);
    m_bottomBtns.clear();
    const bool cancel = policy & PolicyCancel;
    const bool affirm = policy & PolicyAffirm;
    // The list runs left to right and the layout fills it from the right, so the last button
    // created ends up rightmost: PolicyCancelAffirm with m_cancelAfterOk false gives Cancel, then
    // the affirmative button at the right edge.
    if (m_cancelAfterOk) {
        if (affirm)
            createPolicyBtn(PolicyAffirm);
        if (cancel)
            createPolicyBtn(PolicyCancel);
    } else {
        if (cancel)
            createPolicyBtn(PolicyCancel);
        if (affirm)
            createPolicyBtn(PolicyAffirm);
    }
    resetBottomBtnLocation();
}

QTKBaseButton* QTKStandardDialog::getPolicyBtn(bottomBtnPolicy policy) const
{
    for (QTKBaseButton* button : m_bottomBtns) {
        // The first button whose stored policy equals the argument wins, so among several
        // addButton buttons only the first PolicyOther one is found.
        if (button->getUserVariant().toInt() == int(policy))
            return button;
    }
    return nullptr;
}

QTKBaseButton* QTKStandardDialog::addButton() { return createPolicyBtn(PolicyOther); }

// The new button is appended and so becomes the rightmost, but it is not placed until
// resetBottomBtnLocation next runs; the style key carries the policy number.
QTKBaseButton* QTKStandardDialog::createPolicyBtn(bottomBtnPolicy policy)
{
    auto* button = new QTKBaseButton(this);
    QTKInitStyleManager::InitStyle(button, TK_UI::TKStyleButton, QString(),
                                   QStringLiteral("QTKStandardDialog::btn:%1").arg(int(policy)));
    button->setUserVariant(QVariant(int(policy)));
    button->show();
    m_bottomBtns.append(button);
    return button;
}

void QTKStandardDialog::setCancelOkLocat(bool cancelAfterOk)
{
    if (cancelAfterOk == m_cancelAfterOk)
        return;
    m_cancelAfterOk = cancelAfterOk;
    QTKBaseButton* cancel = getPolicyBtn(PolicyCancel);
    QTKBaseButton* affirm = getPolicyBtn(PolicyAffirm);
    // Only when both buttons exist are they moved, together and in the new order, to the end of
    // the list; buttons from addButton stay to their left.
    if (cancel && affirm) {
        m_bottomBtns.removeOne(cancel);
        m_bottomBtns.removeOne(affirm);
        if (cancelAfterOk)
            m_bottomBtns << affirm << cancel;
        else
            m_bottomBtns << cancel << affirm;
    }
    resetBottomBtnLocation();
}

QList<QTKBaseButton*> QTKStandardDialog::bottomButtons() const { return m_bottomBtns; }

// Any earlier button in the slot is deleted and replaced, so calling an add method twice leaves a
// single button of that kind.
QTKBaseButton* QTKStandardDialog::makeTitleButton(QTKBaseButton*& slot, const QString& path, bool visible)
{
    delete slot;
    slot = new QTKBaseButton(this);
    slot->setButtonImage(path, true);
    slot->setVisible(visible);
    return slot;
}

void QTKStandardDialog::addCloseBtn(QString path, bool visible)
{
    makeTitleButton(m_closeBtn, path, visible)->setToolTip(tr("Close"));
}

void QTKStandardDialog::addMinBtn(QString path, bool visible)
{
    makeTitleButton(m_minBtn, path, visible)->setEnabled(false);
}

void QTKStandardDialog::addMaxBtn(QString path, bool visible)
{
    makeTitleButton(m_maxBtn, path, visible)->setEnabled(false);
}

void QTKStandardDialog::addRestoreBtn(QString path, bool visible)
{
    makeTitleButton(m_restoreBtn, path, visible)->setEnabled(true);
}

QTKBaseButton* QTKStandardDialog::closeButton() const { return m_closeBtn; }
QTKBaseButton* QTKStandardDialog::minButton() const { return m_minBtn; }
QTKBaseButton* QTKStandardDialog::maxButton() const { return m_maxBtn; }
QTKBaseButton* QTKStandardDialog::restoreButton() const { return m_restoreBtn; }

void QTKStandardDialog::setTransDlg(bool transparent) { m_transDlg = transparent; }

void QTKStandardDialog::setBtnOffest(int, int) {}

void QTKStandardDialog::resetControlLocation()
{
    QTKDialog::resetControlLocation();
    // Without transparency the title row starts at (9, 6). With it, the row starts at the margins
    // plus (8, 5): left and top margins of 10 put close at (18, 15), minimize at (38, 15) and
    // maximize at (58, 15).
    QPoint origin(kTitleButtonLeft + 1, kTitleButtonTop + 1);
    if (m_transDlg) {
        const QMargins margins = QProjectConfig::getProjectConfig()->getTransparentMargins();
        origin = QPoint(margins.left() + kTitleButtonLeft, margins.top() + kTitleButtonTop);
    }
    // The restore button is not among these and stays wherever it was put.
    QTKBaseButton* titleButtons[] = {m_closeBtn, m_minBtn, m_maxBtn};
    for (int i = 0; i < 3; ++i) {
        if (titleButtons[i])
            titleButtons[i]->move(origin + QPoint(i * kTitleButtonPitch, 0));
    }
    resetBottomBtnLocation();
}

void QTKStandardDialog::resetBottomBtnLocation()
{
    if (m_bottomBtns.isEmpty())
        return;
    // Margins count only for a transparent dialog; the rest of the sums use the size of
    // getValidRect.
    const QProjectConfig* config = QProjectConfig::getProjectConfig();
    const QMargins margins = m_transDlg ? config->getTransparentMargins() : QMargins();
    const QRect painted = getValidRect();
    // The buttons keep the same distance to the bottom edge as to the right edge.
    const int bottom = painted.height() - 1 - margins.bottom() - kBottomRightInset;
    int limit = painted.width() - 1 - margins.right() - kBottomRightInset;
    // Walks from the last button to the first, placing each one left of the one before. With a 400
    // by 300 rect, no margins and an 80 by 30 button: bottom is 280 and limit 380, the button goes
    // to (300, 250), and the next limit is 284.
    for (int i = m_bottomBtns.size() - 1; i >= 0; --i) {
        QTKBaseButton* button = m_bottomBtns.at(i);
        // Hidden buttons take no room; before the dialog shows, none counts as hidden.
        if (button->isHidden())
            continue;
        const int x = limit - button->width();
        button->move(x, bottom - button->height());
        limit = x - kBottomButtonGap;
    }
}
