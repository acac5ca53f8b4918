/*
 * Builds and lays out the message viewer's top bar. The selected chat's avatar, name and number
 * sit on the left; on the right sit the date-range button and, to its left, the tristate date
 * check box. Selecting a chat fills the header through showChat or the starred branch. The avatar
 * is read through the shared picture loader by showAvatar, which reruns itself when a picture
 * arrives, and it is drawn in paintEvent. Confirming the calendar stores the chosen days, turns
 * the date filter on unless they equal the chat's whole span, and emits that span in milliseconds.
 * refreshEditDate keeps the button text and width in step with the filter.
 */
#include "QMessageToolWgt.h"

#include "QBaseImageDraw.h"
#include "QBrowserDefine.h"
#include "QInitCtrlStyle.h"
#include "QPictureLoader.h"
#include "QRangeCalendarDlg.h"
#include "QRecordText.h"
#include "QTKBaseButton.h"
#include "QTKCheckBox.h"
#include "QTKLineEdit.h"
#include "QTKProjectPath.h"
#include "QWhatsappMessageNode.h"

#include <QCursor>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QPainter>

namespace {

// The design size of the range button. Its width is the least the button takes; refreshEditDate
// widens it for longer text.
const QSize kRangeSize(174, 32);
const QSize kAvatarSize(30, 30);
const QSize kCalendarSize(252, 318);
constexpr int kRangeTextLeft = 8;
// The calendar icon and the gaps around it.
constexpr int kRangeIconRoom = 30;
// The gap kept between the bar's edges and the controls, and between neighbouring controls.
constexpr int kMessageToolEdge = 10;
// Left edge of the name, number and starred labels, just right of the 30 px avatar set 10 px in.
constexpr int kTextLeft = 50;
constexpr int kLineHeight = 19;
const char kDateFormat[] = "yyyy/MM/dd";

// Pictures of this bar all live under the same Recovery image folder of the resources.
QString messageToolPicture(const char* name)
{
    return QTKProjectPath::getResourcePath() + QStringLiteral("/image/MainWgt/Recovery/") + QLatin1String(name);
}

QLabel* plainLabel(QWidget* parent, int pixels, bool bold)
{
    auto* label = new QLabel(parent);
    // Chat names and numbers come from the backup: never read as markup.
    label->setTextFormat(Qt::PlainText);
    // Styled first, then aligned, so the label's own alignment holds over whatever the style sets.
    QInitCtrlStyle::InitLabel(label, pixels, bold);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// The name or number cut to the width; the whole text, shown literally, as
// tool tip when anything of it is cut (whole: the text before it was shortened).
void setChatText(QLabel* label, const QString& text, int width, const QString& whole)
{
    QInitCtrlStyle::setLabMaxWidthText(label, text, width, Qt::ElideRight);
    // The tool tip is rewritten when the label still has one after the cut, or when the caller
    // shortened the text beforehand. It holds the escaped whole text in a pre-spaced paragraph, so
    // spaces and markup characters show as typed. A text that fits and was not shortened leaves
    // the tool tip as the cut left it.
    if (!label->toolTip().isEmpty() || text != whole)
        label->setToolTip(QStringLiteral("<p style='white-space:pre'>%1</p>").arg(whole.toHtmlEscaped()));
}

} // namespace

QMessageToolWgt::QMessageToolWgt(QWidget* parent)
    : QBasePreviewToolWgt(parent)
    , m_rangeButton(new QTKBaseButton(this))
    , m_dateCheck(new QTKCheckBox(this))
    , m_avatarPanel(new QTKWidget(this))
    , m_nameLabel(plainLabel(this, 14, false))
    , m_numberLabel(plainLabel(this, 12, false))
    , m_starredLabel(plainLabel(this, 14, true))
    , m_calendar(new QRangeCalendarDlg(this))
{
    // The base's search box and its check box are never used in this bar.
    searchCheckBox()->hide();
    searchEdit()->hide();

    m_rangeButton->setButtonImage(QTKProjectPath::getResourcePath() + QStringLiteral("/image/common/edit_bg.png"), true);
    QInitCtrlStyle::InitFont(m_rangeButton, 13, false);
    m_rangeButton->setBtnIcon(messageToolPicture("btn_calendar.png"));
    m_rangeButton->setIconBtnMode(true);
    m_rangeButton->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setRangeButtonWidth(kRangeSize.width());

    QInitCtrlStyle::InitCheckBox(m_dateCheck);
    // Tristate, so the box can show a partial state set through setDateCheckState.
    m_dateCheck->setTristate(true);
    m_dateCheck->hide();

    m_avatarPanel->setBackgrounColor(Qt::transparent);
    m_avatarPanel->resize(kAvatarSize);
    m_avatarPanel->hide();
    QInitCtrlStyle::InitPalette(m_numberLabel, Wat_Browser::kSecondaryTextColor, QPalette::WindowText);
    m_starredLabel->hide();

    m_calendar->resize(kCalendarSize);
    m_calendar->hide();

    // The calendar's OK, Reset and loss of focus each drive their own slot; the popup's open state
    // is tracked by its isPopupDlg flag.
    connect(m_rangeButton, &QAbstractButton::clicked, this, &QMessageToolWgt::onBtnRange);
    connect(m_dateCheck, &QAbstractButton::clicked, this, &QMessageToolWgt::onClickDateCheck);
    connect(m_calendar, &QRangeCalendarDlg::emitRangeChange, this, &QMessageToolWgt::onRangeChange);
    connect(m_calendar, &QRangeCalendarDlg::emitResetRange, this, &QMessageToolWgt::onRangeReset);
    connect(m_calendar, &QRangeCalendarDlg::emitFocusOut, this, &QMessageToolWgt::resetCalendarDlg);
    // Run last, so the button text and width are set after every control exists.
    retranslateUi();
}

void QMessageToolWgt::retranslateUi()
{
    QBasePreviewToolWgt::retranslateUi();
    m_rangeButton->setToolTip(tr("Calendar"));
    m_starredLabel->setText(QStringLiteral("Starred Messages"));
    m_starredLabel->adjustSize();
    m_calendar->retranslateUi();
    // Rewrites "Date" or the range in the current language, and refits the button.
    refreshEditDate(m_filterByDate);
}

void QMessageToolWgt::showCheckBox(bool show)
{
    QBasePreviewToolWgt::showCheckBox(show);
    // The base may show its search check box again; it stays hidden here.
    searchCheckBox()->hide();
    m_dateCheck->setVisible(show);
    // The text width depends on whether the check box shows, so the layout is redone.
    resetControlLocation();
}

void QMessageToolWgt::resetControlLocation()
{
    QBasePreviewToolWgt::resetControlLocation();
    // Laid out right to left. Example: width 800 with a 174 px button puts the button at x 616. A
    // 16 px check box then goes to 590, the text's right edge to 579, and the text width becomes
    // 530.
    m_rangeButton->move(width() - kMessageToolEdge - m_rangeButton->width(), centredTop(m_rangeButton->height()));
    m_dateCheck->move(m_rangeButton->x() - kMessageToolEdge - m_dateCheck->width(), centredTop(m_dateCheck->height()));
    m_avatarPanel->setGeometry(QRect(QPoint(kMessageToolEdge, centredTop(kAvatarSize.height())), kAvatarSize));
    m_starredLabel->move(kTextLeft, centredTop(m_starredLabel->height()));
    // The labels end 11 px before the check box, or before the button when the check box is
    // hidden.
    const int right = (m_dateCheck->isHidden() ? m_rangeButton->x() : m_dateCheck->x()) - 11;
    const int textWidth = qMax(0, right - kTextLeft + 1);
    // Name row starts 4 px above the avatar's top, the number row 19 px below it, each one line
    // high.
    m_nameLabel->setGeometry(kTextLeft, m_avatarPanel->y() - 4, textWidth, kLineHeight);
    m_numberLabel->setGeometry(kTextLeft, m_avatarPanel->y() + 19, textWidth, kLineHeight);
}

void QMessageToolWgt::scanningSet()
{
    QBasePreviewToolWgt::scanningSet();
    // A new scan can drop the nodes, so the chosen chat is forgotten and the date filter turned
    // off. The check box stays disabled until scanFinishedSet.
    m_selectedChat = nullptr;
    m_dateCheck->setCheckState(Qt::Unchecked);
    m_dateCheck->setEnabled(false);
    m_filterByDate = false;
    clearChatHeader();
    m_avatarPanel->hide();
}

void QMessageToolWgt::scanFinishedSet()
{
    QBasePreviewToolWgt::scanFinishedSet();
    m_dateCheck->setEnabled(true);
}

void QMessageToolWgt::showDataEmptyView(bool empty)
{
    QBasePreviewToolWgt::showDataEmptyView(empty);
    // With no data the range button and the check box are disabled, and the header is emptied.
    m_rangeButton->setEnabled(!empty);
    m_dateCheck->setEnabled(!empty);
    if (empty)
        clearChatHeader();
}

bool QMessageToolWgt::isCheckFilter() { return m_dateCheck->isChecked(); }

void QMessageToolWgt::setIsFilterByDate(bool on)
{
    m_filterByDate = on;
    refreshEditDate(on);
}

void QMessageToolWgt::setDateRange(const long long& from, const long long& to)
{
    // fromMSecsSinceEpoch reads local time, so each bound becomes the local calendar day. The
    // whole span and the selection start out equal, which leaves the filter off in onRangeChange
    // until another range is picked.
    m_fullFrom = m_selectedFrom = QDateTime::fromMSecsSinceEpoch(from).date();
    m_fullTo = m_selectedTo = QDateTime::fromMSecsSinceEpoch(to).date();
    m_calendar->setRangeDate(m_fullFrom, m_fullTo);
    refreshEditDate(m_filterByDate);
}

void QMessageToolWgt::setSelectNode(QWhatsappMessageNode* node)
{
    // Null empties the header but keeps m_selectedChat and the date filter flag as they were.
    if (!node) {
        clearChatHeader();
        return;
    }
    m_selectedChat = node;
    m_filterByDate = false;
    m_avatarPanel->show();
    // The starred entry shows only its bold title and its own picture; name, number and their tool
    // tips are cleared.
    if (node->getIsStarred()) {
        m_starredLabel->show();
        m_nameLabel->clear();
        m_nameLabel->setToolTip(QString());
        m_numberLabel->clear();
        m_numberLabel->setToolTip(QString());
        // The starred entry's own picture; its name differs only by case from older builds.
        setAvatar({messageToolPicture("head_Starred.png")});
        return;
    }
    showChat(node);
}

Qt::CheckState QMessageToolWgt::getDateCheckState() const { return m_dateCheck->checkState(); }

void QMessageToolWgt::setDateCheckState(Qt::CheckState state) { m_dateCheck->setCheckState(state); }

void QMessageToolWgt::onClickDateCheck(bool checked)
{
    // The box is set to the clicked value before the signal, so a listener reading the check state
    // sees it already.
    m_dateCheck->setChecked(checked);
    m_dateCheck->update();
    emit emitDateClicked(checked);
}

void QMessageToolWgt::onBtnRange()
{
    // A second press on the button closes the open popup instead of opening it again.
    if (m_calendar->isPopupDlg()) {
        m_calendar->setIsPopupDlg(false);
        m_calendar->hide();
        return;
    }
    m_calendar->setIsPopupDlg(true);
    const QPoint below = m_rangeButton->mapToGlobal(
        QPoint((m_rangeButton->width() - m_calendar->width()) / 2, m_rangeButton->height()));
    m_calendar->move(below);
    // Every day of the chat stays choosable, the chosen range shown inside the span.
    m_calendar->setRangeDate(m_fullFrom, m_fullTo);
    m_calendar->setSelectedRangeDate(m_selectedFrom, m_selectedTo);
    m_calendar->show();
    m_calendar->activateWindow();
    m_calendar->setFocus(Qt::OtherFocusReason);
}

void QMessageToolWgt::onRangeChange()
{
    // OK has closed the calendar: the button's next press opens it again.
    m_calendar->setIsPopupDlg(false);
    m_calendar->getSelectedRangeDate(m_selectedFrom, m_selectedTo);
    // The chat's whole span is no filter (Reset, then OK): the button says "Date" again.
    m_filterByDate = m_selectedFrom != m_fullFrom || m_selectedTo != m_fullTo;
    refreshEditDate(m_filterByDate);
    // The first day's start and the last day's end, in local time, as milliseconds since the
    // epoch.
    emit emitRangeChange(m_selectedFrom.startOfDay().toMSecsSinceEpoch(), m_selectedTo.endOfDay().toMSecsSinceEpoch());
}

void QMessageToolWgt::onRangeReset()
{
    // Only the calendar's shown span is reset; the stored selection changes only when OK is
    // pressed.
    m_calendar->setRangeDate(m_fullFrom, m_fullTo);
}

void QMessageToolWgt::resetCalendarDlg()
{
    const QRect button(m_rangeButton->mapToGlobal(QPoint(0, 0)), m_rangeButton->size());
    const QPoint cursor = QCursor::pos();
    // The test is strict, so a cursor on the button's border counts as off it, and the popup
    // closes.
    const bool onButton = cursor.x() > button.left() && cursor.x() < button.left() + button.width()
        && cursor.y() > button.top() && cursor.y() < button.top() + button.height();
    // A click on the button that took the focus toggles the calendar by itself.
    if (onButton)
        return;
    m_calendar->setIsPopupDlg(false);
    m_calendar->hide();
}

void QMessageToolWgt::paintEvent(QPaintEvent* event)
{
    QBasePreviewToolWgt::paintEvent(event);
    // With no avatar read yet, only the base paint is done.
    if (m_avatar.isNull())
        return;
    QPainter painter(this);
    QRect source(QPoint(0, 0), m_avatar.size() / 2);
    // Drawn over the base paint, into the avatar panel's rectangle.
    QBaseImageDraw::drawImage(painter, m_avatarPanel->geometry(), source, m_avatar);
}

void QMessageToolWgt::refreshEditDate(bool filterOn)
{
    // The text is full colour while a date filter is on, and secondary colour while it is off.
    const QColor text = filterOn ? Wat_Browser::kTextColor : Wat_Browser::kSecondaryTextColor;
    m_rangeButton->setTextColor(text, text, text, Qt::white);
    if (filterOn)
        m_rangeButton->setText(QStringLiteral("%1-%2").arg(m_selectedFrom.toString(QLatin1String(kDateFormat)),
                                                           m_selectedTo.toString(QLatin1String(kDateFormat))));
    else
        m_rangeButton->setText(tr("Date"));
    // A font wider than the design font widens the button, so the whole range shows.
    const int textWidth = m_rangeButton->fontMetrics().horizontalAdvance(m_rangeButton->text());
    // Example: a text 180 px wide gives 8 + 180 + 30 = 218, so the button widens from 174 and the
    // bar is laid out again. A short "Date" keeps 174.
    const int fitted = qMax(kRangeSize.width(), kRangeTextLeft + textWidth + kRangeIconRoom);
    if (fitted != m_rangeButton->width()) {
        setRangeButtonWidth(fitted);
        resetControlLocation();
    }
    m_rangeButton->update();
}

void QMessageToolWgt::setRangeButtonWidth(int width)
{
    // The height stays 32; the text and icon rectangles are placed from the new width.
    m_rangeButton->resize(width, kRangeSize.height());
    m_rangeButton->setTextRect(QRect(QPoint(kRangeTextLeft, 0), QPoint(width - 19, -1)));
    m_rangeButton->setIconRect(QRect(QPoint(width - 26, -1), QPoint(width - 27, -2)));
}

void QMessageToolWgt::clearChatHeader()
{
    m_nameLabel->clear();
    m_nameLabel->setToolTip(QString());
    m_numberLabel->clear();
    m_numberLabel->setToolTip(QString());
    m_starredLabel->hide();
    refreshEditDate(false);
    // An empty list means no avatar and a repaint without one.
    setAvatar({});
}

void QMessageToolWgt::showChat(QWhatsappMessageNode* node)
{
    // Computed from the current layout, before the text is set.
    const int width = chatTextWidth();
    const QString avatar = QString::fromStdString(node->getHeadImageThumbnail());
    QString stock;
    QString name;
    QString wholeName;
    if (node->getIsBroadcast()) {
        stock = messageToolPicture("head2.png");
        QStringList stored;
        node->getContactList(stored);
        QStringList members;
        for (const QString& member : stored)
            members << QRecordText::shown(member);
        // Each member's name is shown through QRecordText, then the names are joined with commas.
        // Example: three members A, B and C read "A,B,C(3)".
        const QString joined = members.join(QLatin1Char(','));
        const QFontMetrics metrics(m_nameLabel->font());
        const QString format = QStringLiteral("%1(%2)");
        const QString count = QString::number(members.size());
        // One pass, so a member named "%2" stays as it is.
        name = format.arg(metrics.elidedText(joined, Qt::ElideRight, width - 40), count);
        // The unelided form, for the tool tip.
        wholeName = format.arg(joined, count);
    } else {
        stock = messageToolPicture("head1.png");
        name = QRecordText::shown(node->getMessageName());
        wholeName = name;
    }
    m_starredLabel->hide();
    // The thumbnail is tried first and the stock picture second; an empty thumbnail path is
    // skipped in showAvatar.
    setAvatar({avatar, stock});
    setChatText(m_nameLabel, name, width, wholeName);
    const QString number = QString::fromStdString(node->getNumber());
    // The number comes from the backup and is not shortened beforehand, so it is its own whole
    // text.
    setChatText(m_numberLabel, number, width, number);
    resetControlLocation();
}

void QMessageToolWgt::setAvatar(const QStringList& paths)
{
    m_avatarPaths = paths;
    showAvatar();
}

void QMessageToolWgt::showAvatar()
{
    // An avatar is a picture from the backup, read away from the GUI thread:
    // the bar shows none until it is in, then the first of paths that reads.
    m_avatar = QImage();
    // take returning false means the picture is still being read: the loop stops and the callback
    // reruns showAvatar once it is in. The callback reads m_avatarPaths as they are then, so a
    // chat chosen in the meantime shows its own avatar. A picture that reads as null moves on to
    // the next path.
    for (const QString& path : qAsConst(m_avatarPaths)) {
        QImage picture;
        if (path.isEmpty())
            continue;
        if (!QPictureLoader::shared().take(QFile::encodeName(path), QSize(), this, [this] { showAvatar(); }, &picture))
            break;
        if (!picture.isNull()) {
            m_avatar = picture;
            // The stored image is marked with a device pixel ratio of 2.
            m_avatar.setDevicePixelRatio(2.0);
            break;
        }
    }
    // The bar repaints whether an avatar was found or not, so a previous chat's avatar never
    // lingers.
    update();
}

int QMessageToolWgt::chatTextWidth() const
{
    // Room between the avatar and the range button, less 20 px, or 44 px when the check box shows.
    // Example: button at 616 and avatar right edge 39 give 616 - 40 - 44 = 532.
    return m_rangeButton->x() - (m_avatarPanel->geometry().right() + 1) - (m_dateCheck->isHidden() ? 20 : 44);
}
