#pragma once

#include "QTKDialog.h"
#include "QTKMessageBoxOption.h"

#include <QImage>
#include <QList>
#include <QPointer>

class QCheckBox;
class QTKBaseButton;

// The program's frameless message box: a title, an optional icon, a message
// wrapped to a maximum width, a row of picture buttons and a close button. It
// sizes itself to its content on every show, and exec() returns the
// QMessageBox::StandardButton value of the button pressed.
class QTKMessageBox : public QTKDialog
{
    Q_OBJECT

public:
    enum Icon { NoIcon = 0, Warning = 1, Information = 2, Success = 3, Error = 4, Help = 5 };

    // After the two default flags are taken away, exactly one of 1, 2 and 4 must
    // remain; any other rest gives no buttons.
    enum ButtonStyle {
        StyleOk = 1,
        StyleCancel = 2,
        StyleNoYes = 4,
        StyleDefaultAffirmative = 8,  // the OK or Yes button is the default
        StyleDefaultNegative = 16     // the Cancel or No button is the default
    };
    Q_DECLARE_FLAGS(ButtonStyles, ButtonStyle)

    enum MsgLayout {
        LayoutIconBeside = 1,      // message left-aligned beside the icon
        LayoutIconAbove = 2,       // message centred under the icon
        LayoutButtonsRight = 4,    // button row right-aligned; without it the row is centred
        LayoutButtonsCentred = 8
    };
    Q_DECLARE_FLAGS(MsgLayouts, MsgLayout)

    explicit QTKMessageBox(QWidget* parent = nullptr);
    ~QTKMessageBox() override;

    void setTitle(const QString& title);
    QString getTitle() const;
    void setMessage(const QString& message);
    QString getMessage() const;
    void setMessageIcon(Icon icon);
    Icon getMessageIcon() const;
    void setMessageLayout(MsgLayouts layout);
    MsgLayouts messageLayout() const;

    void setButtonStyle(ButtonStyles style);
    ButtonStyles buttonStyle() const;
    void creatStyleButton();
    QTKBaseButton* addButton(const QString& text, int result, bool isDefault);
    // The button goes to the left side of a right-aligned row.
    QTKBaseButton* addButtonLeft(const QString& text, int result, bool isDefault);
    QList<QTKBaseButton*> getBtnList() const;
    void releaseBtnList();
    QTKBaseButton* closeButton() const;

    void setButtonColor(QColor normal, QColor hover, QColor pressed, QColor disabled);
    void setTitleFont(QFont& font);
    void setMessageFont(QFont& font);
    QFont messageFont() const;
    void setPalette(const QPalette& palette);
    void setDrawTextMaxWidth(int width);
    int drawTextMaxWidth() const;
    void setCheckBox(QCheckBox* checkBox);

    // Called with every new box's freshly defaulted option; set once at start-up.
    static void setOptionCallback(void (*callback)(QTKMessageBoxOption*));
    void setMessageBoxOption(const QTKMessageBoxOption& option);
    QTKMessageBoxOption getMessageBoxOption() const;
    void refreshOptionSet();

    void InitMinSize();
    QRect getIconRect() const;
    QRect getTextRect() const;
    QRect getBtnRect() const;
    void CenterParentDlg();

    // The steps of building, measuring and placing the box.
    void Init();
    void InitBtn();
    void InitIcon();
    QSize calcTextSize(const QString& text);
    void calcBoxRect();
    QString splitStringline(const QString& line);

    static int ShowMessage(QWidget* parent, const QString& message, const QString& title, Icon icon,
                           ButtonStyles style, MsgLayouts layout);

public slots:
    void OnBtnClose();
    void OnBtnDone();

protected:
    QString picturePath(const QString& fileName) const;

    virtual void drawIcon(QPainter* painter);
    virtual void drawMessage(QPainter* painter);
    void resetControlLocation() override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void placeButtons(int top);

    QImage m_iconImage;
    QString m_message;
    Icon m_icon = NoIcon;
    QRect m_iconRect;
    QPointer<QCheckBox> m_checkBox;
    QTKBaseButton* m_closeButton = nullptr;
    QList<QTKBaseButton*> m_buttons;
    ButtonStyles m_buttonStyle = StyleOk;
    MsgLayouts m_layout = MsgLayouts(LayoutIconBeside | LayoutButtonsRight);
    QTKMessageBoxOption m_option;
    QSize m_initSize;
    bool m_shownOnce = false;
    QSize m_textSize;
    QString m_wrappedMessage;
    QRect m_textRect;
    int m_textMaxWidth = 500;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(QTKMessageBox::ButtonStyles)
Q_DECLARE_OPERATORS_FOR_FLAGS(QTKMessageBox::MsgLayouts)
