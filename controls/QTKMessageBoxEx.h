#pragma once

#include "QTKMessageBox.h"

class QTKCheckBox;

// The message box that pages use: a narrower, centred text, no close button,
// an OK and Cancel pair on request, an optional check box under the text, and
// one lone OK button drawn wide in the filled look.
class QTKMessageBoxEx : public QTKMessageBox
{
    Q_OBJECT

public:
    explicit QTKMessageBoxEx(QWidget* parent = nullptr);

    // Cancel, then OK as the default button.
    void showOKAndCancelButton();
    QTKBaseButton* getButtonOK() const;
    QTKBaseButton* getButtonCancel() const;

    void setButtonStyle(ButtonStyles style);
    void setUseBtnOk(bool use);
    int getDrawTextMaxWidth() const;

    // The box makes no check box of its own; the caller hands one over.
    void setCheckBox(QTKCheckBox* checkBox);
    QTKCheckBox* getCheckBox() const;
    void setCheckBoxText(const QString& text);
    void setChecked(bool checked);
    bool getChecked() const;

    void adjustOnlyButtonWidth();

    static int ShowMessage(QWidget* parent, const QString& message, const QString& title, Icon icon,
                           ButtonStyles style, MsgLayouts layout);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPointer<QTKCheckBox> m_checkBox;
    QPointer<QTKBaseButton> m_okButton;
    QPointer<QTKBaseButton> m_cancelButton;
    bool m_useOk = false;
    int m_singleButtonWidth = 200;
    int m_singleButtonFontSize = 14;
};
