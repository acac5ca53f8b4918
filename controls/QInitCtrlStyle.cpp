/*
 * Applies the program's look to its controls: fonts, palettes, resource pictures, sizes and
 * colours. Each function takes an untyped pointer that it casts, unchecked, to the control type it
 * styles, and most return at once on null. The shared colours and sizes sit in the unnamed
 * namespace, and small helpers there carry the parts common to several styles. InitProjectStyle
 * fills the registry's project palette and registers InitBg, InitDarkButton and InitLineEdit for
 * dialogs, buttons and line edits, so those run through QTKInitStyleManager instead of by direct
 * call.
 */
#include "QInitCtrlStyle.h"

#include "QProgressIndicator.h"
#include "QTKBaseButton.h"
#include "QComboBoxItemDelegate.h"
#include "QTKCheckBox.h"
#include "QTKDialog.h"
#include "QTKInitStyleManager.h"
#include "QTKLineEdit.h"
#include "QTKMenu.h"
#include "QTKProjectPath.h"
#include "QTKSDComboBox.h"
#include "QTKScrollBar.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QLabel>
#include <QStringList>

namespace {

const char* const designFamily = "helvetica neue";
const char* const productTitle = "Corvane Parlowe";

const QColor textGrey(57, 57, 57);
const QColor accentBlue(39, 130, 225);
const QColor white(255, 255, 255);
const QColor lightBorder(240, 240, 240);
const QColor hoverTint(237, 244, 255);
// Text of a disabled control: light, yet readable on the white and near-white grounds.
const QColor disabledText(176, 176, 176);
const QColor separatorGrey(220, 220, 220);
const QColor scrollHandle(203, 203, 214);
const QColor indicatorRing(214, 228, 252);

constexpr int dialogTitleTop = 8;
constexpr int dialogMoveHeight = 30;
constexpr int dialogGridCorner = 58;
constexpr int controlFontSize = 13;
constexpr int buttonFontSize = 14;
constexpr int fieldTextInset = 8;
constexpr int menuFrameRadius = 10;
constexpr int menuItemRadius = 5;
constexpr int menuHorizontalMargin = 4;
constexpr int comboButtonRoom = 25;
constexpr int comboTextRightMargin = 33;
constexpr int comboItemHeight = 36;
constexpr int comboVisibleItems = 10;
constexpr int comboMaxItems = 20;
constexpr int comboItemInset = 3;
constexpr int comboScrollBarWidth = 10;
constexpr int comboFieldFontSize = 15;
constexpr int comboFrameRadius = 5;
constexpr int comboItemRadius = 4;
constexpr int indicatorSide = 40;
constexpr int indicatorDelayMs = 100;

QString resource(const char* relative)
{
    // Resource paths are given relative to the project's resource directory and resolved here.
    return QTKProjectPath::getResourcePath(QString::fromLatin1(relative));
}

void initButton(QTKBaseButton* button, const char* picture, const QColor& normalText)
{
    button->setButtonImage(resource(picture), true);
    // Only the normal text colour varies; the other three states all use white.
    button->setTextColor(normalText, white, white, white);
    QInitCtrlStyle::InitFont(button, buttonFontSize, false);
}

void initCheckBox(QTKCheckBox* box, const char* checked, const char* unchecked, const char* partial,
                  bool hasDisabledCell)
{
    // A null partial picture becomes an empty path, for boxes without a partial state.
    box->setCheckImage(resource(checked), resource(unchecked), partial ? resource(partial) : QString(),
                       hasDisabledCell);
    QInitCtrlStyle::InitFont(box, controlFontSize, false);
    QInitCtrlStyle::InitPalette(box, textGrey, QPalette::WindowText);
}

void initBackground(void* dialog, const char* picture)
{
    // Sets the picture before InitDlg, which then sets the frameless flags, title, font and grid
    // corners on the same dialog; the pointer must be a QTKDialog.
    if (!dialog)
        return;
    static_cast<QTKDialog*>(dialog)->setBackgroundImage(resource(picture), false);
    QInitCtrlStyle::InitDlg(dialog);
}

void initIndicator(void* indicator, const QColor& ring)
{
    auto* target = static_cast<QProgressIndicator*>(indicator);
    // Every indicator gets the annular arc, a 40-pixel square and the accent colour; only the ring
    // colour differs.
    target->setIndicatorPolicy(QProgressIndicator::AnnularArc);
    target->resize(indicatorSide, indicatorSide);
    target->setColor(accentBlue);
    target->setBgColor(ring);
}

} // namespace

void QInitCtrlStyle::InitProjectStyle()
{
    QTKInitStyleManager* registry = QTKInitStyleManager::getInstance();
    // Copied from the registry, changed and written back, so fields not set here keep the
    // registry's values.
    QTKProjectPalette palette = registry->projectPalette();
    palette.textColor = textGrey;
    palette.backColor = white;
    palette.normalColor = textGrey;
    palette.accentColor = accentBlue;
    palette.warningColor = QColor(255, 82, 9);
    palette.titleColor = textGrey;
    palette.hintColor = QColor(153, 153, 153);
    registry->setProjectPalette(palette);

    registry->setControlStyleFun(TK_UI::TKStyleDialog, &QInitCtrlStyle::InitBg, QStringLiteral("TKABOUT_DLG"));
    registry->setControlStyleFun(TK_UI::TKStyleButton, &QInitCtrlStyle::InitDarkButton, QString());
    registry->setControlStyleFun(TK_UI::TKStyleLineEdit, &QInitCtrlStyle::InitLineEdit, QString());
}

void QInitCtrlStyle::InitFont(void* widget, int pixelSize, bool bold)
{
    if (!widget)
        return;
    auto* target = static_cast<QWidget*>(widget);
    QFont font = target->font();
    font.setFamily(QString::fromLatin1(designFamily));
    font.setPixelSize(pixelSize);
    // The style name picks the bold face of the family; the weight makes the
    // fall-back faces (Chinese, Japanese) without a bold face drawn bold too.
    font.setStyleName(bold ? QStringLiteral("Bold") : QString());
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    target->setFont(font);
}

void QInitCtrlStyle::InitPalette(void* widget, QColor color, QPalette::ColorRole role)
{
    if (!widget)
        return;
    auto* target = static_cast<QWidget*>(widget);
    QPalette palette = target->palette();
    palette.setColor(QPalette::All, role, color);
    // Set after the all-groups colour, so a disabled widget's window text shows the light grey
    // even when role is WindowText.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    target->setPalette(palette);
}

void QInitCtrlStyle::InitLabel(void* label, int pixelSize, bool bold)
{
    if (!label)
        return;
    InitFont(label, pixelSize, bold);
    InitPalette(label, textGrey, QPalette::WindowText);
    // Styling a label also shows it.
    static_cast<QLabel*>(label)->show();
}

void QInitCtrlStyle::setLabMaxWidthText(void* label, const QString& text, int maxWidth, Qt::TextElideMode mode)
{
    if (!label)
        return;
    auto* target = static_cast<QLabel*>(label);
    const QFontMetrics metrics(target->font());
    // Text that fits is set whole and any old tooltip cleared; longer text is elided to maxWidth
    // with the full text moved to the tooltip. The label is resized either way.
    if (metrics.horizontalAdvance(text) <= maxWidth) {
        target->setText(text);
        target->setToolTip(QString());
    } else {
        target->setText(metrics.elidedText(text, mode, maxWidth));
        target->setToolTip(text);
    }
    target->adjustSize();
}

// Breaks text at single spaces into lines no wider than width, greedily. Worked: words 20 pixels
// each, a space 5, width 50: 'aa bb' at 45 fits, adding 'cc' makes 70, so the result is 'aa bb', a
// newline, then 'cc'. Empty text gives an empty string.
QString QInitCtrlStyle::getWarpText(const QString& text, int width, const QFontMetrics& metrics)
{
    QString result;
    QString line;
    const auto flush = [&result](const QString& done) {
        if (!result.isEmpty())
            result += QLatin1Char('\n');
        result += done;
    };
    const QStringList words = text.split(QLatin1Char(' '));
    for (const QString& word : words) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // The !line.isEmpty() test gives a word wider than width a line of its own instead of
        // flushing an empty line before it.
        if (metrics.horizontalAdvance(candidate) > width && !line.isEmpty()) {
            flush(line);
            line = word;
        } else {
            line = candidate;
        }
    }
    if (!line.isEmpty())
        flush(line);
    return result;
}

void QInitCtrlStyle::InitDlg(void* dialog)
{
    if (!dialog)
        return;
    auto* target = static_cast<QTKDialog*>(dialog);
    target->setAttribute(Qt::WA_TranslucentBackground);
    target->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    target->setWindowTitle(QString::fromLatin1(productTitle));
    target->setTitleRect(QRect(0, dialogTitleTop, 0, 0));
    target->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    InitPalette(target, textGrey, QPalette::WindowText);
    target->setMoveTopHeight(dialogMoveHeight);
    target->setStretchPolicy(QBaseDrawWidget::StretchNone);
    InitFont(target, controlFontSize, false);
    const rectSize corner{dialogGridCorner, dialogGridCorner};
    target->setGridViewInfo(corner, corner, corner, corner);
}

void QInitCtrlStyle::InitBg(void* dialog)
{
    initBackground(dialog, "/image/common/bg_common.png");
}

void QInitCtrlStyle::InitBg2(void* dialog)
{
    initBackground(dialog, "/image/common/bg_2.png");
}

void QInitCtrlStyle::InitDarkButton(void* button)
{
    if (button)
        initButton(static_cast<QTKBaseButton*>(button), "/image/common/btn_common.png", white);
}

void QInitCtrlStyle::InitLightButton(void* button)
{
    if (button)
        initButton(static_cast<QTKBaseButton*>(button), "/image/common/btn_common1.png", accentBlue);
}

void QInitCtrlStyle::InitButtonWidth(void* button, QString text, int minWidth, int margin)
{
    if (!button)
        return;
    auto* target = static_cast<QTKBaseButton*>(button);
    // Worked: caption advance 60 and margin 10 give 80; a minWidth of 100 raises it to 100, and a
    // minWidth below 1 is ignored.
    int width = target->fontMetrics().horizontalAdvance(text) + 2 * margin;
    if (minWidth >= 1 && minWidth > width)
        width = minWidth;
    target->setText(text);
    // A fixed width would swallow the resize and leave the caption touching the edges.
    if (target->minimumWidth() == target->maximumWidth())
        target->setFixedWidth(width);
    else
        target->resize(width, target->height());
}

void QInitCtrlStyle::InitCheckBox(void* checkBox)
{
    if (!checkBox)
        return;
    auto* box = static_cast<QTKCheckBox*>(checkBox);
    initCheckBox(box, "/image/common/btn_check.png", "/image/common/btn_uncheck.png",
                 "/image/common/btn_partially.png", false);
    box->setBgFillMode(true);
}

void QInitCtrlStyle::InitCheckBox2(void* checkBox)
{
    if (checkBox)
        initCheckBox(static_cast<QTKCheckBox*>(checkBox), "/image/common/button_on.png",
                     "/image/common/button_off.png", nullptr, true);
}

void QInitCtrlStyle::setLineEditPathText(void* lineEdit, const QString& path)
{
    if (!lineEdit)
        return;
    auto* field = static_cast<QLineEdit*>(lineEdit);
    // The line edit's own frame and text padding on both sides.
    constexpr int kFieldPadding = 8;
    const QMargins margins = field->textMargins();
    // Worked: a field 200 wide with text margins 8 and 8 leaves room 176 and shown 177, so a
    // 400-character path is cut to its first and last 177 characters around an ellipsis before the
    // pixel elision in the middle; a path of at most 354 characters goes in whole.
    const int room = field->width() - margins.left() - margins.right() - kFieldPadding;
    // No character is narrower than a pixel where it shows: more of each end
    // than the field is wide would never be seen, and shaping a long text
    // (a planted setting) costs seconds.
    const int shown = qMax(room, 0) + 1;
    const QString ends = path.size() <= 2 * shown ? path : path.left(shown) + QChar(0x2026) + path.right(shown);
    field->setText(QFontMetrics(field->font()).elidedText(ends, Qt::ElideMiddle, room));
    // Cursor at 0 so the field shows the start of the elided text.
    field->setCursorPosition(0);
    // The whole of any path that can be one.
    constexpr int kPathMax = 4096;
    // A path over 4096 characters shows its first and last 2048 around an ellipsis in the tooltip.
    field->setToolTip(path.size() <= kPathMax ? path : path.left(kPathMax / 2) + QChar(0x2026) + path.right(kPathMax / 2));
}

void QInitCtrlStyle::InitLineEdit(void* lineEdit)
{
    if (!lineEdit)
        return;
    auto* edit = static_cast<QTKLineEdit*>(lineEdit);
    edit->setBackgroundImage(resource("/image/common/edit_bg.png"));
    edit->setBtnMode(true);
    edit->setTextMargins(fieldTextInset, 0, fieldTextInset, 0);
    InitFont(edit, controlFontSize, false);
    InitPalette(edit, textGrey, QPalette::Text);
    // Through the field's own setter, which remembers the text colour for its placeholder.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    edit->setPalette(palette);
    // Paths read left to right whatever the interface's layout direction.
    edit->setLayoutDirection(Qt::LeftToRight);
    edit->setAlignment(Qt::AlignLeft);
    edit->setErrorStateImage(resource("/image/common/edit_error.png"));
}

void QInitCtrlStyle::InitSDTKCombox(void* comboBox, int width, int height)
{
    if (!comboBox)
        return;
    auto* combo = static_cast<QTKSDComboBox*>(comboBox);
    combo->setBackgroundImage(resource("/image/common/cmb_common.png"));
    combo->setButtonImage(resource("/image/common/btn_arrow.png"), true);
    // The arrow button starts 25 pixels before the right edge: width 200 puts it at x 175, and the
    // 33-pixel right text margin keeps the text clear of it.
    combo->setBtnMargins(width - comboButtonRoom, -1, 0, 0);
    combo->setDrawTextMargins(fieldTextInset, 0, comboTextRightMargin, 1);
    combo->setItemTextMargins(fieldTextInset, 0, fieldTextInset, 0);
    combo->resize(width, height);
    combo->setBtnMode(true);
    combo->setIconBtnMode(true);
    combo->setTextColor(textGrey, textGrey, textGrey, disabledText);
    combo->setItemHeight(comboItemHeight);
    combo->setItemBgColor(white);
    combo->setItemSelectedColor(accentBlue);
    combo->setItemTextColor(textGrey, white);
    combo->setMaxVisibleItems(comboVisibleItems);
    combo->setWheelEnablePolicy(QTKBaseRectImageDraw::WheelWhenFocused);
    combo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // With setShowItemSelectColor on, the delegate paints the current row accent blue and the row
    // under the mouse in the hover tint, each inset 3 pixels within its row.
    QComboBoxItemDelegate* rows = combo->comboBoxItemDelegate();
    rows->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    rows->setViewBgColor(white);
    rows->setItemBgColor(white);
    rows->setItemHoverColor(hoverTint);
    rows->setItemHoverTextColor(textGrey);
    rows->setSelectedBackgroundColor(accentBlue);
    rows->setItemMargins(comboItemInset, comboItemInset, comboItemInset, comboItemInset);
    rows->setShowItemSelectColor(true);
    combo->setMaxCount(comboMaxItems);

    // Parented to the view and then handed to it; QAbstractScrollArea takes ownership of a scroll
    // bar set this way.
    auto* bar = new QTKScrollBar(Qt::Vertical, combo->view());
    InitTkScrollBar(bar, 2);
    bar->setFixedWidth(comboScrollBarWidth);
    combo->view()->setVerticalScrollBar(bar);

    combo->setItemBorder(1, lightBorder);
    combo->setItemFrameRadius(comboFrameRadius);
    combo->setItemRadius(comboItemRadius);
    combo->setAreaColor(white);
    combo->setSeparatorColor(separatorGrey);
    // The view's font is set before setItemFont reads it back, and the field's own font comes
    // after, so the list rows use 13 pixels and the closed box 15.
    InitFont(combo->view(), controlFontSize, false);
    combo->setItemFont(combo->view()->font());
    InitFont(combo, comboFieldFontSize, false);
    InitPalette(combo, textGrey, QPalette::WindowText);
}

void QInitCtrlStyle::InitTkMenu(void* menu)
{
    if (!menu)
        return;
    auto* target = static_cast<QTKMenu*>(menu);
    target->setItemColor(white);
    target->setItemSelectColor(accentBlue);
    target->setItemEabledColor(white);
    target->setItemTextColor(textGrey);
    target->setItemTextSelectColor(white);
    target->setItemTextEabledColor(disabledText);
    target->setFrameColor(lightBorder);
    target->setAreaColor(white);
    target->setSeparatorColor(separatorGrey);
    target->setFrameWidth(1);
    target->setFrameRadius(menuFrameRadius);
    target->setItemRadius(menuItemRadius);
    InitFont(target, controlFontSize, false);
    // Copied, changed in the horizontal margin only, and set back, so the rest of the menu's
    // attribute stays.
    QTKMenuStyleAttribute attribute = *target->styleAttribute();
    attribute.menuHMargin = menuHorizontalMargin;
    target->setStyleAttribute(&attribute);
}

void QInitCtrlStyle::InitTkScrollBar(void* scrollBar, int width)
{
    // Uses the file's handle grey on a white groove.
    InitTkScrollBar(scrollBar, scrollHandle, white, width);
}

void QInitCtrlStyle::InitTkScrollBar(void* scrollBar, QColor handle, QColor background, int width)
{
    if (!scrollBar)
        return;
    auto* bar = static_cast<QTKScrollBar*>(scrollBar);
    // A fresh attribute, so anything not set here takes the attribute's defaults, not the bar's
    // current values.
    QTKScrollBarStyleAttribute attribute;
    attribute.grooveColor = background;
    attribute.grooveHoverColor = background;
    attribute.lineButtonColor = background;
    attribute.reservedColor4 = background;
    attribute.handleColor = handle;
    attribute.handlePressedColor = handle;
    // The handle gets one colour for its normal, hover and pressed fields, and the groove one for
    // its plain and hover fields.
    attribute.handleHoverColor = handle;
    attribute.reservedColor1 = handle;
    attribute.reservedColor2 = handle;
    attribute.reservedFlag = 1;
    attribute.handleMargin = 0;
    // width becomes the bar's extent; InitSDTKCombox passes 2, then fixes the bar 10 wide.
    attribute.extent = width;
    bar->setStyleAttribute(attribute);
    bar->setContextMenuPolicy(Qt::NoContextMenu);
}

void QInitCtrlStyle::InitTKIndicator(void* indicator)
{
    if (!indicator)
        return;
    initIndicator(indicator, indicatorRing);
    // Only this variant sets a 100 ms animation delay; InitTKIndicator2 leaves the delay as it was
    // and uses a white ring.
    static_cast<QProgressIndicator*>(indicator)->setAnimationDelay(indicatorDelayMs);
}

void QInitCtrlStyle::InitTKIndicator2(void* indicator)
{
    if (indicator)
        initIndicator(indicator, white);
}
