/*
 * Asks for a backup password in one of two modes. Without a folder the dialog only collects the
 * text: OK, or Return in a non-empty field, accepts it. With a folder, each entry goes to a
 * QCheckPasswordObject while a spinner shows and closing is blocked. The dialog then accepts on a
 * right password, shows an error on a wrong one, or ends with BackupDamaged. Each way out wipes
 * the field, and in check mode the stored copy too.
 */
#include "QCheckPasswordDlg.h"

#include "QCheckPasswordObject.h"
#include "QGAInfoDelegate.h"
#include "QIconLabel.h"
#include "QInitCtrlStyle.h"
#include "QPasswordEdit.h"
#include "QProductLinks.h"
#include "QProgressIndicator.h"
#include "QRichTextName.h"
#include "QSecretText.h"
#include "QTKBaseButton.h"
#include "QTKProjectPath.h"
#include "QTKWidget.h"
#include "QWaitIndicatorDlg.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QUrl>

namespace {

const QSize kDialogSize(459, 226);
constexpr int kSideMargin = 38;
constexpr int kPromptTop = 30;
constexpr int kFieldTop = 105;
const QSize kFieldSize(280, 36);
const QSize kOkSize(94, 36);
constexpr int kTipGap = 4;
constexpr int kNoteFromBottom = 52;
constexpr int kNoteBottomMargin = 9;
const QSize kSpinnerPanelSize(84, 84);

const QColor kAccent(39, 130, 225);
const QColor kWarning(255, 82, 9);

} // namespace

QCheckPasswordDlg::QCheckPasswordDlg(QWidget* parent)
    : QCheckPasswordDlg(parent, QString(), false)
{
}

// The bool is ignored; giving a folder is what selects check mode.
QCheckPasswordDlg::QCheckPasswordDlg(QString folder, bool /*reserved*/, QWidget* parent)
    : QCheckPasswordDlg(parent, folder, true)
{
}

QCheckPasswordDlg::QCheckPasswordDlg(QWidget* parent, QString folder, bool checkMode)
    : QTKStandardDialog(parent)
    , m_prompt(new QLabel(this))
    , m_note(new QLabel(this))
    , m_errorTip(new QIconLabel(this))
    , m_okBtn(new QTKBaseButton(this))
    , m_edit(new QPasswordEdit(this))
    , m_spinnerPanel(new QTKWidget(this))
    , m_spinner(new QProgressIndicator(m_spinnerPanel))
    , m_folder(folder)
{
    QInitCtrlStyle::InitBg2(this);
    addCloseBtn(QTKProjectPath::getResourcePath(QStringLiteral("/image/btn_close.png")), true);
    setFixedSize(kDialogSize);

    QInitCtrlStyle::InitLabel(m_prompt, 14, false);
    m_prompt->setWordWrap(true);
    m_prompt->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QInitCtrlStyle::InitLabel(m_note, 14, false);
    m_note->setWordWrap(true);
    m_note->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    QInitCtrlStyle::InitLineEdit(m_edit);
    QInitCtrlStyle::InitFont(m_edit, 14, false);
    m_edit->setTextMargins(8, 0, 42, 0);
    m_edit->resize(kFieldSize);

    QInitCtrlStyle::InitDarkButton(m_okBtn);
    QInitCtrlStyle::InitFont(m_okBtn, 14, false);
    m_okBtn->resize(kOkSize);

    m_errorTip->setTextIcon(QTKProjectPath::getResourcePath(QStringLiteral("/image/common/reg_tips_icon.png")));
    QInitCtrlStyle::InitLabel(m_errorTip->label(), 13, false);
    QInitCtrlStyle::InitPalette(m_errorTip->label(), kWarning, QPalette::WindowText);
    m_errorTip->hide();

    m_spinnerPanel->setBackgroundImage(QTKProjectPath::getResourcePath(QStringLiteral("/image/common/bg_password_wait.png")),
                                       false);
    m_spinnerPanel->resize(kSpinnerPanelSize);
    QInitCtrlStyle::InitTKIndicator2(m_spinner);
    // Centres the spinner in the 84 x 84 panel; resetControlLocation centres the panel itself on
    // the dialog.
    m_spinner->move((m_spinnerPanel->width() - m_spinner->width()) / 2,
                    (m_spinnerPanel->height() - m_spinner->height()) / 2);
    m_spinnerPanel->hide();

    connect(m_note, &QLabel::linkActivated, this, &QCheckPasswordDlg::onLinkActivated);
    if (checkMode) {
        m_checker = new QCheckPasswordObject(this);
        // Queued, so each result runs in the dialog's event loop after the emit returns, whatever
        // thread the checker emits from.
        connect(m_checker, &QCheckPasswordObject::emitCheckFinished, this, &QCheckPasswordDlg::checkPasswordFinish,
                Qt::QueuedConnection);
        connect(m_checker, &QCheckPasswordObject::emitCheckProgress, this, &QCheckPasswordDlg::onCheckProgress,
                Qt::QueuedConnection);
        connect(m_checker, &QCheckPasswordObject::emitBackupDamaged, this, &QCheckPasswordDlg::onBackupDamaged,
                Qt::QueuedConnection);
        // In check mode Close goes through OnBtnClose, so a running check cannot be dropped and
        // the checker is told to stop before the dialog closes.
        connect(closeButton(), &QTKBaseButton::clicked, this, &QCheckPasswordDlg::OnBtnClose);
        // Return and OK both start a check; checkPassword tells Return apart from a loss of focus.
        connect(m_edit, &QLineEdit::editingFinished, this, &QCheckPasswordDlg::checkPassword);
        connect(m_okBtn, &QTKBaseButton::clicked, this, &QCheckPasswordDlg::checkPassword);
    } else {
        connect(closeButton(), &QTKBaseButton::clicked, this, &QDialog::close);
        connect(m_okBtn, &QTKBaseButton::clicked, this, &QDialog::accept);
        // Return in a field that holds a password answers as OK does (the
        // dialog itself ignores Return).
        connect(m_edit, &QLineEdit::returnPressed, this, [this] {
            if (!m_edit->text().isEmpty())
                accept();
        });
    }
    retranslateUi();
    m_edit->setFocus();
}

QCheckPasswordDlg::~QCheckPasswordDlg()
{
    // Hiding the dialog during its destruction takes the focus from the field,
    // whose end of editing must not reach a half-destroyed dialog.
    disconnect(m_edit, nullptr, this, nullptr);
    // The checker's thread holds a copy of the password until it has ended.
    delete m_checker;
    m_checker = nullptr;
    QSecretText::wipe(m_password);
    m_edit->wipeText();
}

void QCheckPasswordDlg::setDeviceName(QString name)
{
    m_deviceName = name;
    m_prompt->setText(tr("Please enter the backup password for %1 to continue.")
                          .arg(QRichTextName::accent(name, kAccent)));
    resetControlLocation();
}

QString QCheckPasswordDlg::password() const
{
    // In check mode this is the copy the checker tested, which survives done() wiping the field.
    return m_checker ? m_password : m_edit->text();
}

QWidget* QCheckPasswordDlg::spinnerPanel() const
{
    return m_spinnerPanel;
}

void QCheckPasswordDlg::retranslateUi()
{
    QTKStandardDialog::retranslateUi();
    m_edit->setPlaceholderText(tr("Enter Password"));
    m_okBtn->setText(tr("OK"));
    m_errorTip->setText(tr("Incorrect password."));
    // The link's target is never read: onLinkActivated opens the same article for any link in the
    // note.
    const QString note = QStringLiteral("<a style='color: %1;' >%2</a>").arg(kWarning.name(), tr("Note:"));
    const QString link = QStringLiteral("<a style='color: %1;' href = %2>%3</a>")
                             .arg(kAccent.name(), QStringLiteral("4"),
                                  tr("Solution for forgetting the backup password."));
    m_note->setText(QStringLiteral("%1 %2").arg(note, link));
    m_note->adjustSize();
    m_errorTip->adjustSize();
    // The prompt is rebuilt in the new language only once setDeviceName has stored a name.
    if (!m_deviceName.isNull())
        setDeviceName(m_deviceName);
    resetControlLocation();
}

void QCheckPasswordDlg::resetControlLocation()
{
    QTKStandardDialog::resetControlLocation();
    const int right = width() - kSideMargin;
    // Example at the 459 x 226 size: right is 421, the prompt fills x 38 to 420 and y 30 to 104,
    // the field sits at (38, 105) and OK at x 327.
    m_prompt->setGeometry(QRect(QPoint(kSideMargin, kPromptTop), QPoint(right - 1, kFieldTop - 1)));
    m_edit->move(kSideMargin, kFieldTop);
    m_okBtn->move(right - m_okBtn->width(), kFieldTop + (m_edit->height() - m_okBtn->height()) / 2);
    // The tip starts 4 px under the field, at y 145 (field bottom 140, plus 1, plus 4), and spans
    // the width between the margins.
    m_errorTip->setGeometry(kSideMargin, m_edit->geometry().bottom() + 1 + kTipGap, right - kSideMargin,
                            m_errorTip->height() + 2);
    // At the fixed height the note fills y 174 to 216, leaving 10 px below it.
    m_note->setGeometry(
        QRect(QPoint(kSideMargin, height() - kNoteFromBottom), QPoint(right - 1, height() - kNoteBottomMargin - 1)));
    m_spinnerPanel->move((width() - m_spinnerPanel->width()) / 2, (height() - m_spinnerPanel->height()) / 2);
    // Raised so the spinner covers the field and OK, which it overlaps, rather than sitting under
    // them.
    m_spinnerPanel->raise();
}

void QCheckPasswordDlg::checkPassword()
{
    // Editing also ends when the focus moves away; only Return in the field counts.
    if (sender() == m_edit && !m_edit->hasFocus())
        return;
    // A check already running is not restarted, and without a checker there is nothing to run.
    if (m_checking || !m_checker)
        return;
    m_errorTip->hide();
    m_edit->setErrorState(false);
    const QString text = m_edit->text();
    // An empty entry only clears the error state; nothing is checked.
    if (text.isEmpty())
        return;
    // The previous copy is wiped before it is replaced, so m_password holds at most one entered
    // password.
    QSecretText::wipe(m_password);
    m_password = text;
    m_checker->startCheck(m_folder, m_password);
    showChecking(true);
}

void QCheckPasswordDlg::showWrongPassword()
{
    m_errorTip->show();
    m_edit->setErrorState(true);
}

void QCheckPasswordDlg::checkPasswordFinish(bool correct)
{
    // A wrong password leaves the dialog open and idle so the user can try again; a right one ends
    // it as Accepted.
    if (!correct)
        showWrongPassword();
    if (correct) {
        qDebug() << "-----succeed";
        accept();
        return;
    }
    showChecking(false);
}

void QCheckPasswordDlg::onBackupDamaged()
{
    // Asking again would not help: no password opens this backup.
    showChecking(false);
    // A result code of its own, so the caller can tell a damaged backup from Accepted or Rejected.
    done(BackupDamaged);
}

void QCheckPasswordDlg::onCheckProgress(int /*value*/)
{
    // The spinner alone shows that a check runs.
}

void QCheckPasswordDlg::OnBtnClose()
{
    // Closing is refused while a check runs; the check's own end then accepts the dialog or
    // returns it to idle.
    if (m_checking)
        return;
    if (m_checker)
        m_checker->stopCheck();
    close();
}

void QCheckPasswordDlg::onLinkActivated(QString /*link*/)
{
    QDesktopServices::openUrl(QUrl(QProductLinks::forgottenBackupPasswordArticle()));
    QGAInfoDelegate::GADelegateObject()->OnPwLinkForget();
}

void QCheckPasswordDlg::done(int result)
{
    QTKStandardDialog::done(result);
    // The receivers of finished(int) have read the text; check mode keeps its own copy.
    m_edit->wipeText();
}

void QCheckPasswordDlg::keyPressEvent(QKeyEvent* event)
{
    // Keys that isDialogEndKey reports are swallowed here, so they never reach the standard
    // handling that could end the dialog.
    if (QWaitIndicatorDlg::isDialogEndKey(event->key()))
        return;
    QTKStandardDialog::keyPressEvent(event);
}

void QCheckPasswordDlg::closeEvent(QCloseEvent* event)
{
    // A check under way ends the dialog itself, accepted or back to idle.
    if (m_checking) {
        event->ignore();
        return;
    }
    QTKStandardDialog::closeEvent(event);
}

void QCheckPasswordDlg::showChecking(bool checking)
{
    m_checking = checking;
    // The note link is disabled and the field read-only during a check, so neither the text under
    // test nor the link can be used until the check ends.
    m_note->setEnabled(!checking);
    m_edit->setReadOnly(checking);
    m_spinnerPanel->setVisible(checking);
    if (checking)
        m_spinner->startAnimation();
    else
        m_spinner->stopAnimation();
}
