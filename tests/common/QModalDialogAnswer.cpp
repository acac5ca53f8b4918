/*
 * The constructor starts a 10 ms timer, and each tick looks for a visible active modal widget
 * matching the dialog name until the poll budget runs out. Once one is found, polling stops and
 * the inspector runs. Then the named button gets a mouse click, or, when it is missing or
 * unclickable, the dialog is rejected or closed and the reason is kept in m_failure.
 */
#include "QModalDialogAnswer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTest>

namespace {

constexpr int pollIntervalMs = 10;

QString plainText(QString text)
{
    return text.remove(QLatin1Char('&'));
}

} // namespace

QModalDialogAnswer::QModalDialogAnswer(const QString& buttonName, const QString& dialogName, int timeoutMs)
    : m_buttonName(buttonName)
    , m_dialogName(dialogName)
    , m_pollsLeft(qMax(1, timeoutMs / pollIntervalMs))
{
    // This reason stands until a dialog is found or the deadline passes.
    m_failure = QStringLiteral("no modal dialog appeared");
    m_poll.setInterval(pollIntervalMs);
    connect(&m_poll, &QTimer::timeout, this, &QModalDialogAnswer::onPoll);
    m_poll.start();
}

void QModalDialogAnswer::setInspector(std::function<void(QWidget*)> inspector)
{
    m_inspector = std::move(inspector);
}

bool QModalDialogAnswer::answered() const
{
    return m_answered;
}

QString QModalDialogAnswer::failure() const
{
    // Once the click has happened, no reason is reported, even if one was set earlier.
    return m_answered ? QString() : m_failure;
}

QWidget* QModalDialogAnswer::dialog() const
{
    return m_dialog;
}

QWidget* QModalDialogAnswer::findModal(const QString& dialogName)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return nullptr;
    // inherits() also accepts base classes, so "QDialog" matches a QMessageBox.
    if (dialogName.isEmpty() || modal->objectName() == dialogName || modal->inherits(dialogName.toLatin1()))
        return modal;
    return nullptr;
}

QAbstractButton* QModalDialogAnswer::findButton(QWidget* dialog, const QString& buttonName)
{
    if (!dialog)
        return nullptr;
    // Two passes, so that a match on object name anywhere beats a match on text on an earlier
    // button. Texts lose their '&' markers, so "&Yes" matches "Yes".
    const QList<QAbstractButton*> buttons = dialog->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons) {
        if (button->objectName() == buttonName)
            return button;
    }
    for (QAbstractButton* button : buttons) {
        if (plainText(button->text()) == buttonName)
            return button;
    }
    return nullptr;
}

void QModalDialogAnswer::onPoll()
{
    QWidget* modal = findModal(m_dialogName);
    if (!modal) {
        // Only misses count down; at zero the timer stops for good, and failure() reports the
        // timeout.
        if (--m_pollsLeft <= 0) {
            m_poll.stop();
            m_failure = QStringLiteral("no modal dialog \"%1\" appeared in time").arg(m_dialogName);
        }
        return;
    }
    // Stopping first keeps a nested event loop in the inspector or the click from firing another
    // poll.
    m_poll.stop();
    m_dialog = modal;
    if (m_inspector)
        m_inspector(modal);

    QAbstractButton* button = findButton(modal, m_buttonName);
    if (!button) {
        giveUp(QStringLiteral("the dialog has no button \"%1\"").arg(m_buttonName), modal);
        return;
    }
    // A hidden or disabled button would ignore the click and leave the dialog open, so the dialog
    // is dismissed instead.
    if (!button->isVisible() || !button->isEnabled()) {
        giveUp(QStringLiteral("the button \"%1\" cannot be clicked").arg(m_buttonName), modal);
        return;
    }
    m_answered = true;
    // A real press and release at the button's centre, so the button reacts as it would to a user.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

void QModalDialogAnswer::giveUp(const QString& why, QWidget* dialog)
{
    m_failure = why;
    // reject() ends a QDialog's exec() with Rejected; any other widget is simply closed.
    if (auto* box = qobject_cast<QDialog*>(dialog))
        box->reject();
    else
        dialog->close();
}
