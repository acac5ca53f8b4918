#pragma once

#include "QTKBaseTreeDelegate.h"

#include <QImage>
#include <QRegExp>

class QWhatsappMessageNode;

// Paints and measures the messages of one chat as bubbles: the other side's
// on the left in white, the owner's on the right in light green (every bubble
// of the starred entry on the left in green), each under a line with sender,
// date and time, with an optional check box and a body by attachment kind.
class QMessageTreeViewDelegate : public QTKBaseTreeDelegate
{
    Q_OBJECT

public:
    // The body of a message bubble.
    enum FileShowType {
        ShowText = 0,
        ShowFileWithText = 1,
        ShowMedia = 2,
        ShowVoice = 3,
        ShowCall = 4,
        ShowLocation = 5,
        ShowCard = 6,
        ShowFile = 7,
    };
    // What the shown chat is.
    enum MessageShowType { StarredEntry = 0, OrdinaryChat = 1, BroadcastChat = 2 };

    explicit QMessageTreeViewDelegate(QObject* parent = nullptr);
    ~QMessageTreeViewDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorControlEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                            const QModelIndex& index) override;
    // Over a location, contact card or file box, whose texts the bubble may
    // shorten, the whole texts as tool tip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    void DrawRootItem(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void DrawItemImage(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void DrawItemText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void DrawItemCheckbox(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void DrawItemFrame(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void drawControl(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QRect getImgDrawRect(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A message's row is a top-level row of the view, not indented: its whole
    // rect, where the base widens an indented child row back to the left.
    QRect getChildItemDrawRect(QRect rect, int column) const override;
    QPoint getControlOffset() const override;

    int getFileShowType(const QWhatsappMessageNode* node) const;
    QColor getMessgeBgColor(bool left) const;
    // A message's check box relative to its row's left edge (on the right, mirrored).
    QRect getMsgCheckBoxRect() const;
    // The check box of a message row in view coordinates; null for a row without one.
    QRect getMsgCheckboxRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void drawMsgCheckbox(QPainter* painter, const QModelIndex& index, QRect rect) const;
    bool containsLink(const QString& text) const;
    // Whether a message stands on the left: not sent by the owner, starred, or
    // in the starred entry, where every bubble is on the left.
    bool isLeftSide(const QWhatsappMessageNode& node) const;

    int getTitleAreaHeight() const;
    int getDrawNameHeight() const;
    void setDrawNameHeight(int height);
    void setCheckBoxAreaW(int width);
    int getCheckBoxAreaW() const;
    QSize getCheckBoxSize() const;
    void setCheckBoxSize(QSize size);
    int getMessageWidth() const;
    void setMessageWidth(int width);
    void setDrawNameColor(QColor color);
    void setNameFont(const QFont& font);
    void setShowCheckBox(bool show);
    bool isShowCheckBox() const;
    void setMessageShowType(int type);
    int getMessageShowType() const;
    void setFilterRegExp(const QRegExp& expression);
    QRegExp filterRegExp() const;

private:
    struct Bubble;
    Bubble bubbleFor(const QStyleOptionViewItem& option, const QWhatsappMessageNode& node) const;
    // The height and widest line of a text wrapped as it is drawn.
    QSize measureText(const QString& text, int width) const;
    // The height a text adds to its row: 0 when empty, else its lines and a gap.
    int textPart(const QString& text, int width) const;
    void drawAttachmentTexts(QPainter* painter, const Bubble& bubble, QWhatsappMessageNode& node) const;
    void drawMessageText(QPainter* painter, const Bubble& bubble, const QString& text) const;
    // The whole texts of a box bubble (location, contact card, file); empty for other bubbles.
    static QString boxTexts(const QWhatsappMessageNode& node, int kind);
    QFont sizedItemFont(int pixels) const;

    QColor m_otherColor{255, 255, 255};
    QColor m_ownColor{208, 250, 198};
    QImage m_failMark;
    QSize m_dateLabelSize{80, 18};
    int m_titleHeight = 16;
    int m_checkBoxAreaWidth = 38;
    QSize m_checkBoxSize{16, 16};
    QSize m_playSize{36, 36};
    int m_messageWidth = 280;
    int m_titleTop = 20;
    int m_bottomMargin = 0;
    QColor m_nameColor = Qt::red;
    QColor m_dateColor{153, 153, 153};
    QColor m_dateLabelColor{246, 246, 246};
    QFont m_nameFont;
    QMargins m_pictureMargins{12, 12, 12, 0};
    bool m_showCheckBox = false;
    int m_showType = StarredEntry;
    QRegExp m_filter;
    // The play button's offset in the row being painted or hit-tested.
    mutable QPoint m_controlOffset;
};
