/*
 * Sets up the base message box with a 256-pixel text width, an empty title, the icon above centred
 * buttons and a hidden close button, and adds an optional OK and Cancel pair and a check box
 * supplied by the caller. On each show, several buttons are widened to at least 100 pixels. A lone
 * button gets the dark look at 200 pixels with a 14-pixel font if it is the stored OK button, or
 * whatever it is once the OK flag is set.
 */
#include "QTKMessageBoxEx.h"

#include "QInitCtrlStyle.h"
#include "QTKBaseButton.h"
#include "QTKCheckBox.h"

#include <QFontMetrics>
#include <QMessageBox>

namespace {

constexpr int kMessageTextWidth = 256;
constexpr int narrowestRowButton = 100;
// The check-box text wraps at the message width less this inset: 256 - 20 = 236 pixels.
constexpr int checkBoxTextInset = 20;

} // namespace

QTKMessageBoxEx::QTKMessageBoxEx(QWidget* parent)
    : QTKMessageBox(parent)
{
    setDrawTextMaxWidth(kMessageTextWidth);
    setTitle(QString());
    setMessageLayout(MsgLayouts(LayoutIconAbove | LayoutButtonsCentred));
    // The option is a plain value, so it is copied, changed and set back; changing the copy alone
    // would have no effect.
    QTKMessageBoxOption option = getMessageBoxOption();
    option.closeHidden = true;
    setMessageBoxOption(option);
}

void QTKMessageBoxEx::showOKAndCancelButton()
{
    m_cancelButton = addButton(tr("Cancel"), QMessageBox::Cancel, false);
    m_cancelButton->setObjectName(QStringLiteral("btnCancel"));
    m_okButton = addButton(tr("OK"), QMessageBox::Ok, true);
    m_okButton->setObjectName(QStringLiteral("btnOk"));
}

QTKBaseButton* QTKMessageBoxEx::getButtonOK() const
{
    return m_okButton;
}

QTKBaseButton* QTKMessageBoxEx::getButtonCancel() const
{
    return m_cancelButton;
}

void QTKMessageBoxEx::setButtonStyle(ButtonStyles style)
{
    QTKMessageBox::setButtonStyle(style);
    m_useOk = style.testFlag(StyleOk);
}

void QTKMessageBoxEx::setUseBtnOk(bool use)
{
    m_useOk = use;
}

int QTKMessageBoxEx::getDrawTextMaxWidth() const
{
    return drawTextMaxWidth();
}

void QTKMessageBoxEx::setCheckBox(QTKCheckBox* checkBox)
{
    m_checkBox = checkBox;
    QTKMessageBox::setCheckBox(checkBox);
}

QTKCheckBox* QTKMessageBoxEx::getCheckBox() const
{
    return m_checkBox;
}

void QTKMessageBoxEx::setCheckBoxText(const QString& text)
{
    // Does nothing until a check box has been handed over; each call hands it to the base again
    // and shows it.
    if (!m_checkBox)
        return;
    QTKMessageBox::setCheckBox(m_checkBox);
    m_checkBox->show();
    QString shown = text;
    // With a width below 1 the text is set unwrapped.
    if (getDrawTextMaxWidth() >= 1)
        shown = QInitCtrlStyle::getWarpText(text, getDrawTextMaxWidth() - checkBoxTextInset,
                                            QFontMetrics(m_checkBox->font()));
    m_checkBox->setText(shown);
    m_checkBox->adjustSize();
    m_checkBox->setCheckImageTopAlignment(true);
    m_checkBox->setFixedWidth(m_checkBox->width());
}

void QTKMessageBoxEx::setChecked(bool checked)
{
    if (m_checkBox)
        m_checkBox->setChecked(checked);
}

bool QTKMessageBoxEx::getChecked() const
{
    return m_checkBox && m_checkBox->isChecked();
}

void QTKMessageBoxEx::adjustOnlyButtonWidth()
{
    const QList<QTKBaseButton*> buttons = getBtnList();
    if (buttons.isEmpty())
        return;
    // With several buttons, or a lone-button width below 1, only buttons narrower than 100 pixels
    // are raised to 100; wider ones keep their size.
    if (buttons.size() > 1 || m_singleButtonWidth < 1) {
        for (QTKBaseButton* button : buttons) {
            if (button->width() < narrowestRowButton)
                button->resize(narrowestRowButton, button->height());
        }
        return;
    }
    QTKBaseButton* only = buttons.first();
    // A lone button that is neither the stored OK button nor allowed by the OK flag keeps its look
    // and size.
    if (only != m_okButton && !m_useOk)
        return;
    QInitCtrlStyle::InitDarkButton(only);
    only->resize(m_singleButtonWidth, only->height());
    QFont font = only->font();
    font.setPixelSize(m_singleButtonFontSize);
    only->setFont(font);
}

void QTKMessageBoxEx::showEvent(QShowEvent* event)
{
    adjustOnlyButtonWidth();
    QTKMessageBox::showEvent(event);
}

int QTKMessageBoxEx::ShowMessage(QWidget* parent, const QString& message, const QString& title, Icon icon,
                                 ButtonStyles style, MsgLayouts layout)
{
    QTKMessageBoxEx box(parent);
    box.setMessage(message);
    box.setTitle(title);
    box.setMessageIcon(icon);
    box.setButtonStyle(style);
    // The narrow text is always centred under its icon.
    const MsgLayouts besideRight(LayoutIconBeside | LayoutButtonsRight);
    box.setMessageLayout(layout == besideRight ? MsgLayouts(LayoutIconAbove | LayoutButtonsCentred) : layout);
    // exec runs the box modally and returns its result; the box is destroyed on return.
    return box.exec();
}
