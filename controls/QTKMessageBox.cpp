/*
 * Implements a frameless message box. The constructor sets up the close button, the option record
 * and the fixed parts of the look. On each show the box loads the icon picture, wraps and measures
 * the message, and resizes the window to fit the text, icon, check box and button row.
 * resetControlLocation, an override of the base dialog's hook, then places the check box, close
 * button and buttons. paintEvent draws the icon and the wrapped text over the base dialog's
 * painting. Each row button carries a result through setDoneSign and passes it to done(), while
 * the close button passes QMessageBox::Close.
 */
#include "QTKMessageBox.h"

#include "QBaseImageDraw.h"
#include "QKvAnyUtiliy.h"
#include "QProjectConfig.h"
#include "QTKBaseButton.h"
#include "QTKPictureFile.h"
#include "QTKProjectPath.h"
#include "TkMacosInterface.h"

#include <QCheckBox>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>

namespace {

// A process-wide hook that every box shares. It is read only in the constructor, so setting it
// affects only boxes built afterwards; while it is null, the option keeps its defaults.
void (*optionCallback)(QTKMessageBoxOption*) = nullptr;

// Content height added to the margins and both bands to give the starting size; see InitMinSize.
constexpr int initialContentHeight = 82;
// The starting width is the starting height times this ratio.
constexpr double goldenRatio = 1.618;
constexpr int gridCorner = 58;
// Added to half the icon picture's width and height to give the size of the icon cell.
constexpr int iconPadding = 40;
// Space between the icon cell and the text; calcBoxRect sets it to zero once an icon picture is
// loaded.
constexpr int iconlessGap = 20;
constexpr int buttonTextPadding = 20;
// Minimum button width used when no minimum is configured and the button picture fails to load.
constexpr int fallbackButtonWidth = 80;
constexpr int checkBoxGap = 12;
// Distance from the check box's bottom edge to the top of the button band.
constexpr int checkBoxAboveButtons = 20;
constexpr int closeButtonLeft = 8;
constexpr int closeButtonTop = 5;
// A button with this tag goes on the left side of a right-aligned row; see placeButtons.
constexpr int leftSideTag = 1;

// Information and NoIcon both fall to the default case and return null, so InitIcon loads no
// picture for them.
const char* iconPicture(QTKMessageBox::Icon icon)
{
    switch (icon) {
    case QTKMessageBox::Warning:
        return "warning.png";
    case QTKMessageBox::Success:
        return "Success.png";
    case QTKMessageBox::Error:
        return "error.png";
    case QTKMessageBox::Help:
        return "help.png";
    default:
        return nullptr;
    }
}

// Qt::TextSingleLine lays the text out on one line, so a newline does not add height.
int singleLineWidth(const QFont& font, const QString& text)
{
    return QFontMetrics(font).boundingRect(QRect(), Qt::TextSingleLine, text).width();
}

} // namespace

QTKMessageBox::QTKMessageBox(QWidget* parent)
    : QTKDialog(parent, DrawResizable)
{
    m_closeButton = new QTKBaseButton(this);
    m_closeButton->setObjectName(QStringLiteral("btnClose"));
    // The callback runs before the palette, Init and refreshOptionSet read m_option, so its
    // changes reach all of them.
    if (optionCallback)
        optionCallback(&m_option);
    QWidget::setPalette(m_option.palette);
    Init();
    refreshOptionSet();
}

QTKMessageBox::~QTKMessageBox()
{
    // Deletes only the row buttons; the close button is a Qt child of the box and is destroyed
    // with it.
    releaseBtnList();
}

QString QTKMessageBox::picturePath(const QString& fileName) const
{
    QString path = m_option.pictureFolder + QLatin1Char('\\') + fileName;
    QTKProjectPath::formatPath(path);
    return path;
}

void QTKMessageBox::Init()
{
    const QMargins& m = m_option.margins;
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    const QString projectName = QProjectConfig::getProjectConfig()->projectName();
    setWindowTitle(projectName);

    setTransparentW(m.left(), m.top(), m.right(), m.bottom());
    setBackgroundImage(picturePath(QStringLiteral("bg_msg.png")), false);
    setTitleRect(QRect(0, m.top(), 0, 0));
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    setMoveTopHeight(m_option.titleBandHeight + m.top());
    setDlgTitle(projectName);

    setFont(m_option.titleFont);
    setStretchPolicy(StretchNone);
    const rectSize corner{gridCorner, gridCorner};
    setGridViewInfo(corner, corner, corner, corner);
    // The starting size is applied before any content is measured; calcBoxRect later uses it as
    // the smallest size.
    InitMinSize();
    InitBtn();
}

void QTKMessageBox::InitMinSize()
{
    const QMargins& m = m_option.margins;
    // Example: margins of 10, a title band of 30 and a bottom band of 50 give 10+30+50+10+82 =
    // 182, and the width is int(182 × 1.618) = 294.
    const int height = m.bottom() + m_option.titleBandHeight + m_option.bottomBandHeight + m.top()
        + initialContentHeight;
    m_initSize = QSize(int(height * goldenRatio), height);
    resize(m_initSize);
}

void QTKMessageBox::InitBtn()
{
    m_closeButton->setButtonImage(picturePath(QStringLiteral("btn_close.png")), true);
    connect(m_closeButton, &QTKBaseButton::clicked, this, &QTKMessageBox::OnBtnClose);
}

void QTKMessageBox::setTitle(const QString& title)
{
    setDlgTitle(title);
}

QString QTKMessageBox::getTitle() const
{
    return getDlgTitle();
}

void QTKMessageBox::setMessage(const QString& message)
{
    m_message = message;
}

QString QTKMessageBox::getMessage() const
{
    return m_message;
}

void QTKMessageBox::setMessageIcon(Icon icon)
{
    m_icon = icon;
}

QTKMessageBox::Icon QTKMessageBox::getMessageIcon() const
{
    return m_icon;
}

void QTKMessageBox::setMessageLayout(MsgLayouts layout)
{
    m_layout = layout;
}

QTKMessageBox::MsgLayouts QTKMessageBox::messageLayout() const
{
    return m_layout;
}

void QTKMessageBox::setButtonStyle(ButtonStyles style)
{
    m_buttonStyle = style;
    creatStyleButton();
}

QTKMessageBox::ButtonStyles QTKMessageBox::buttonStyle() const
{
    return m_buttonStyle;
}

void QTKMessageBox::creatStyleButton()
{
    // Deletes every current row button, including ones added by hand with addButton or
    // addButtonLeft.
    releaseBtnList();
    // Example: StyleNoYes | StyleDefaultNegative = 20 leaves kind 4, so No and then Yes are added,
    // and No becomes the default.
    const ButtonStyles kind = m_buttonStyle & ~ButtonStyles(StyleDefaultAffirmative | StyleDefaultNegative);
    const bool affirmativeDefault = m_buttonStyle.testFlag(StyleDefaultAffirmative);
    const bool negativeDefault = m_buttonStyle.testFlag(StyleDefaultNegative);
    if (kind == StyleOk) {
        addButton(m_option.okText, QMessageBox::Ok, affirmativeDefault)->setObjectName(QStringLiteral("btnOk"));
    } else if (kind == StyleCancel) {
        addButton(m_option.cancelText, QMessageBox::Cancel, negativeDefault)
            ->setObjectName(QStringLiteral("btnCancel"));
    } else if (kind == StyleNoYes) {
        addButton(m_option.noText, QMessageBox::No, negativeDefault)->setObjectName(QStringLiteral("btnNo"));
        addButton(m_option.yesText, QMessageBox::Yes, affirmativeDefault)->setObjectName(QStringLiteral("btnYes"));
    }
}

QTKBaseButton* QTKMessageBox::addButton(const QString& text, int result, bool isDefault)
{
    const QString picture = picturePath(QStringLiteral("btn_common.png"));
    auto* button = new QTKBaseButton(this);
    button->setButtonImage(picture, true);
    const QTKStateColors* colors = &m_option.buttonTextColors;

    QString defaultPicture = m_option.defaultButtonImage;
    QTKProjectPath::formatPath(defaultPicture);
    // The special picture and colours apply only when the button is the default, the path is
    // non-empty and the file exists; otherwise the common picture and normal colours stay.
    if (isDefault && !defaultPicture.isEmpty() && QFile::exists(defaultPicture)) {
        button->setButtonImage(defaultPicture, true);
        colors = &m_option.defaultButtonTextColors;
    }
    button->setTextColor(colors->normal, colors->hover, colors->pressed, colors->disabled);
    button->setFont(m_option.buttonFont);
    button->setText(text);
    button->setDoneSign(result);

    int minWidth = m_option.buttonMinWidth;
    if (minWidth <= 0) {
        const QImage strip(picture);
        minWidth = strip.isNull() ? fallbackButtonWidth : strip.width() / 8;
    }
    // Only the width is set here; the position comes later from placeButtons.
    button->resize(qMax(minWidth, singleLineWidth(m_option.buttonFont, text) + buttonTextPadding), button->height());
    button->show();

    // The order of m_buttons is the order in which buttons were added, and placeButtons depends on
    // it.
    m_buttons.append(button);
    connect(button, &QTKBaseButton::clicked, this, &QTKMessageBox::OnBtnDone);
    return button;
}

QTKBaseButton* QTKMessageBox::addButtonLeft(const QString& text, int result, bool isDefault)
{
    QTKBaseButton* button = addButton(text, result, isDefault);
    // placeButtons reads this tag only when LayoutButtonsRight is set.
    button->setTag(leftSideTag);
    return button;
}

QList<QTKBaseButton*> QTKMessageBox::getBtnList() const
{
    return m_buttons;
}

void QTKMessageBox::releaseBtnList()
{
    // Once this runs, any pointers already taken from getBtnList point to deleted buttons.
    while (!m_buttons.isEmpty())
        delete m_buttons.takeLast();
}

QTKBaseButton* QTKMessageBox::closeButton() const
{
    return m_closeButton;
}

void QTKMessageBox::setButtonColor(QColor normal, QColor hover, QColor pressed, QColor disabled)
{
    // Existing buttons keep the colours they got in addButton; only buttons created later use the
    // new ones.
    m_option.buttonTextColors = QTKStateColors{normal, hover, pressed, disabled};
}

void QTKMessageBox::setTitleFont(QFont& font)
{
    m_option.titleFont = font;
    // The title font also becomes the widget's font.
    setFont(font);
}

void QTKMessageBox::setMessageFont(QFont& font)
{
    // The new font is first used for wrapping and measuring at the next show.
    m_option.messageFont = font;
}

QFont QTKMessageBox::messageFont() const
{
    return m_option.messageFont;
}

void QTKMessageBox::setPalette(const QPalette& palette)
{
    m_option.palette = palette;
    // drawMessage takes its pen from the widget palette's Text colour, so both copies are kept the
    // same.
    QWidget::setPalette(palette);
}

void QTKMessageBox::setDrawTextMaxWidth(int width)
{
    m_textMaxWidth = width;
}

int QTKMessageBox::drawTextMaxWidth() const
{
    return m_textMaxWidth;
}

void QTKMessageBox::setCheckBox(QCheckBox* checkBox)
{
    m_checkBox = checkBox;
    // A checkbox set earlier is not detached. Because m_checkBox is a QPointer, it becomes null if
    // the checkbox is deleted elsewhere.
    if (checkBox)
        checkBox->setParent(this);
}

void QTKMessageBox::setOptionCallback(void (*callback)(QTKMessageBoxOption*))
{
    optionCallback = callback;
}

void QTKMessageBox::setMessageBoxOption(const QTKMessageBoxOption& option)
{
    // Init is not run again, so the background picture, fonts, starting size and existing buttons
    // stay as they were until they are rebuilt.
    m_option = option;
    QWidget::setPalette(m_option.palette);
    refreshOptionSet();
}

QTKMessageBoxOption QTKMessageBox::getMessageBoxOption() const
{
    return m_option;
}

void QTKMessageBox::refreshOptionSet()
{
    m_closeButton->setHidden(m_option.closeHidden);
    m_closeButton->setEnabled(m_option.closeEnabled);
}

QRect QTKMessageBox::getIconRect() const
{
    return m_iconRect;
}

QRect QTKMessageBox::getTextRect() const
{
    return m_textRect;
}

QRect QTKMessageBox::getBtnRect() const
{
    const QMargins& m = m_option.margins;
    const int band = m_option.bottomBandHeight;
    // The button band is recomputed from the current size: it spans the inner width and sits just
    // above the bottom margin.
    return QRect(m.left(), height() - m.bottom() - band, width() - m.left() - m.right(), band);
}

// Centred over the owner as the frameless windows centre their dialogs.
void QTKMessageBox::CenterParentDlg()
{
    // A temporary, parentless drawing widget stands in for the parent so that its CenterDlg can be
    // used.
    QBaseDrawWidget owner(nullptr, DrawFixed);
    owner.setDrawWidget(parentWidget());
    owner.CenterDlg(*this);
}

void QTKMessageBox::InitIcon()
{
    // The old picture is cleared first, so switching to an icon with no picture leaves none.
    m_iconImage = QImage();
    const char* picture = iconPicture(m_icon);
    if (!picture)
        return;
    m_iconImage = QTKPictureFile::load(picturePath(QString::fromLatin1(picture)));
}

QSize QTKMessageBox::calcTextSize(const QString& text)
{
    // For empty text, the size is 0×0 and the wrapped message is empty, so drawMessage draws
    // nothing.
    m_wrappedMessage = text;
    m_textSize = QSize(0, 0);
    if (text.isEmpty())
        return m_textSize;

    QStringList lines = text.split(QLatin1Char('\n'));
    // Each line from the caller is wrapped separately to m_textMaxWidth, so existing newlines are
    // kept.
    for (QString& line : lines)
        line = splitStringline(line);
    m_wrappedMessage = lines.join(QLatin1Char('\n'));

    const QFontMetrics metrics(m_option.messageFont);
    const QStringList wrapped = m_wrappedMessage.split(QLatin1Char('\n'));
    for (const QString& line : wrapped) {
        const QRect bounds = metrics.boundingRect(QRect(), Qt::TextSingleLine, line);
        m_textSize.setWidth(qMax(m_textSize.width(), bounds.width()));
        m_textSize.setHeight(m_textSize.height() + bounds.height());
    }
    return m_textSize;
}

QString QTKMessageBox::splitStringline(const QString& line)
{
    return QKvAnyUtiliy::splitStringline(line, m_option.messageFont, m_textMaxWidth);
}

void QTKMessageBox::calcBoxRect()
{
    const QMargins& m = m_option.margins;
    const int dt = m_option.titleBandHeight;
    const int db = m_option.bottomBandHeight;
    const int textHeight = m_textSize.height();

    int contentWidth = m_textSize.width();
    if (m_checkBox)
        contentWidth = qMax(contentWidth, m_checkBox->width());
    int iconWidth = 0;
    int iconHeight = 0;
    int gap = iconlessGap;
    if (!m_iconImage.isNull()) {
        // Example: a 64×64 picture gives a 72×72 cell, because drawIcon draws at half size.
        iconWidth = m_iconImage.width() / 2 + iconPadding;
        iconHeight = m_iconImage.height() / 2 + iconPadding;
        gap = 0;
    }

    // The row needs the margins, the inset on both sides, spacing between neighbours and every
    // button's width.
    int rowWidth = m.left() + m.right() + 2 * m_option.rowInset
        + m_option.buttonSpacing * qMax(0, m_buttons.size() - 1);
    for (const QTKBaseButton* button : qAsConst(m_buttons))
        rowWidth += button->width();

    const bool beside = m_layout.testFlag(LayoutIconBeside);
    // Example, beside: margins of 10, a 72 icon cell, 200 text and gap 0 give 10+72+200+0+10+20 =
    // 312.
    const int neededWidth = beside ? m.left() + iconWidth + contentWidth + gap + m.right() + 20
                                   : m.left() + m.right() + contentWidth + 40;
    const int neededHeight = beside ? m.top() + dt + textHeight + db + m.bottom() + 40
                                    : m.top() + dt + iconHeight + textHeight + gap + db + m.bottom() + 20;

    // A fixed size is the least the box takes: its content is never cut off.
    const int w = qMax(qMax(qMax(neededWidth, m_initSize.width()), rowWidth), m_option.fixedWidth);
    int h = qMax(neededHeight, m_initSize.height());
    if (m_checkBox)
        h += m_checkBox->height() + checkBoxGap;
    h = qMax(h, m_option.fixedHeight);

    if (beside) {
        const int band = h - m.top() - dt - db - m.bottom();
        // In the beside layout, the icon cell and the text block, which is 40 taller than the
        // text, are both centred vertically in the band between the title and button bands.
        m_iconRect = QRect(m.left(), m.top() + dt + (band - iconHeight) / 2, iconWidth, iconHeight);
        m_textRect = QRect(m.left() + iconWidth + gap, m.top() + dt + (band - (textHeight + 40)) / 2, contentWidth,
                           textHeight + 40);
    } else {
        // In the above layout, the icon cell and the text block are centred horizontally, with the
        // text placed under the icon.
        m_iconRect = QRect(m.left() + (w - m.left() - m.right() - iconWidth) / 2, m.top() + dt, iconWidth, iconHeight);
        m_textRect = QRect(m.left() + (w - m.left() - m.right() - contentWidth) / 2, m.top() + dt + iconHeight + gap,
                           contentWidth, textHeight + 20);
    }
    resize(w, h);
}

void QTKMessageBox::showEvent(QShowEvent* event)
{
    // Everything is measured again on each show, so message, icon or font changes made between
    // shows take effect.
    InitIcon();
    calcTextSize(m_message);
    calcBoxRect();
    // Centring happens only on the first show, so a box the user has moved stays where it is.
    if (!m_shownOnce) {
        m_shownOnce = true;
        if (parentWidget()) {
            CenterParentDlg();
        } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            // Without a parent, the box is centred within the primary screen's size.
            move((area.width() - width()) / 2, (area.height() - height()) / 2);
        }
    }
    QTKDialog::showEvent(event);
}

void QTKMessageBox::resetControlLocation()
{
    QTKDialog::resetControlLocation();
    const QMargins& m = m_option.margins;
    const int db = m_option.bottomBandHeight;
    if (m_checkBox) {
        const int y = height() - m.bottom() - db - checkBoxAboveButtons - m_checkBox->height();
        // The checkbox is centred under the text for LayoutIconAbove, and otherwise lines up with
        // the text's left edge.
        const int x = m_layout.testFlag(LayoutIconAbove)
            ? m_textRect.x() + (m_textRect.width() - m_checkBox->width()) / 2
            : m_textRect.left();
        m_checkBox->move(x, y);
    }
    m_closeButton->move(m.left() + closeButtonLeft + m_option.closeOffsetX,
                        m.top() + closeButtonTop + m_option.closeOffsetY);
    // Enabled state is applied again on every relayout, in case it was changed since
    // refreshOptionSet.
    m_closeButton->setEnabled(m_option.closeEnabled);
    placeButtons(height() - m.bottom() - db);
}

// Places the row inside the button band that starts at bandTop.
void QTKMessageBox::placeButtons(int bandTop)
{
    const QMargins& m = m_option.margins;
    const int db = m_option.bottomBandHeight;
    const auto topOf = [&](const QTKBaseButton* button) {
        // Placement 1 puts buttons at the top of the band, 2 puts them against the bottom margin,
        // and any other value centres them in the band.
        switch (m_option.buttonPlacement) {
        case 1:
            return bandTop;
        case 2:
            return height() - m.bottom() - button->height();
        default:
            return bandTop + (db - button->height()) / 2;
        }
    };

    if (m_layout.testFlag(LayoutButtonsRight)) {
        const QTKBaseButton* lastLeft = nullptr;
        const QTKBaseButton* lastRight = nullptr;
        // The walk goes from last to first, so the last-added right button sits at the right edge
        // and earlier ones step leftward. For example, No then Yes gives Yes at the edge with No
        // to its left. Left-tagged buttons start at the left inset, again beginning with the last
        // added.
        for (int i = m_buttons.size() - 1; i >= 0; --i) {
            QTKBaseButton* button = m_buttons.at(i);
            int x = 0;
            if (button->getTag() == leftSideTag) {
                x = lastLeft ? lastLeft->x() + lastLeft->width() + m_option.buttonSpacing
                             : m.left() + m_option.rowInset;
                lastLeft = button;
            } else {
                x = lastRight ? lastRight->x() - m_option.buttonSpacing - button->width()
                              : width() - m.right() - m_option.rowInset - button->width();
                lastRight = button;
            }
            button->move(x, topOf(button));
        }
        return;
    }

    int rowWidth = m_option.buttonSpacing * qMax(0, m_buttons.size() - 1);
    for (const QTKBaseButton* button : qAsConst(m_buttons))
        rowWidth += button->width();
    // The centred row uses the full width. Example: width 300 and two 80-pixel buttons with
    // spacing 10 give a 170 row starting at x=65, with the second button at 155.
    int x = (width() - rowWidth) / 2;
    for (QTKBaseButton* button : qAsConst(m_buttons)) {
        button->move(x, topOf(button));
        x += button->width() + m_option.buttonSpacing;
    }
}

void QTKMessageBox::paintEvent(QPaintEvent* event)
{
    // The base dialog paints first, so the icon and text are drawn on top of its background.
    QTKDialog::paintEvent(event);
    QPainter painter(this);
    drawIcon(&painter);
    drawMessage(&painter);
}

void QTKMessageBox::drawIcon(QPainter* painter)
{
    if (m_iconImage.isNull())
        return;
    const int w = m_iconImage.width() / 2;
    const int h = m_iconImage.height() / 2;
    // The picture's top-left region, half its width and half its height, goes into an equal-sized
    // target centred in the icon cell and raised by iconRaise.
    const QRect target(m_iconRect.x() + (m_iconRect.width() - w) / 2,
                       m_iconRect.y() + (m_iconRect.height() - h) / 2 - m_option.iconRaise, w, h);
    QBaseImageDraw::drawImage(*painter, target, QRect(0, 0, w, h), m_iconImage);
}

void QTKMessageBox::drawMessage(QPainter* painter)
{
    if (m_wrappedMessage.isEmpty())
        return;
    painter->save();
    painter->setFont(m_option.messageFont);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setPen(palette().color(QPalette::Text));
    // With neither layout flag set, no text is drawn.
    if (m_layout.testFlag(LayoutIconBeside)) {
        const QRect area(m_textRect.x(), m_textRect.y() + (m_textRect.height() - m_textSize.height()) / 2,
                         m_textSize.width(), m_textSize.height());
        // The text is left-aligned and centred vertically inside the text rect.
        painter->drawText(area, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_wrappedMessage);
    } else if (m_layout.testFlag(LayoutIconAbove)) {
        const QRect area(m_textRect.x() + (m_textRect.width() - m_textSize.width()) / 2, m_textRect.y(),
                         m_textSize.width(), m_textSize.height());
        painter->drawText(area, Qt::AlignHCenter | Qt::AlignTop, m_wrappedMessage);
    }
    painter->restore();
}

void QTKMessageBox::OnBtnClose()
{
    done(QMessageBox::Close);
}

void QTKMessageBox::OnBtnDone()
{
    const auto* button = qobject_cast<QTKBaseButton*>(sender());
    // A missing sender or a result of -1 leaves the box open.
    if (!button || button->getDoneSign() == -1)
        return;
    done(button->getDoneSign());
}

int QTKMessageBox::ShowMessage(QWidget* parent, const QString& message, const QString& title, Icon icon,
                               ButtonStyles style, MsgLayouts layout)
{
    QTKMessageBox box(parent);
    if (!title.isEmpty())
        box.setTitle(title);
    else if (!box.m_option.keepProjectTitle)
        box.setTitle(QString());
    // The box inherits the parent's stay-on-top flag so that it is not hidden behind the parent.
    if (parent && parent->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    box.setMessageLayout(layout);
    // The buttons are built here; the icon and message are loaded and measured only when exec
    // shows the box.
    box.setButtonStyle(style);
    box.setMessageIcon(icon);
    box.setMessage(message);
    TkMacosInterface::setWgtTopLevel(&box);
    // The box lives on the stack. exec blocks until a button calls done() and returns that
    // button's result.
    return box.exec();
}
