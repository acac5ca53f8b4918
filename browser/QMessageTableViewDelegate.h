#pragma once

#include "QTKBaseStyleDelegate.h"

#include <QRegExp>

class QWhatsappMessageNode;

// Paints a row of the chat list: the chat's head image, its name, the date
// and text of its last message, or the title of the starred entry.
class QMessageTableViewDelegate : public QTKBaseStyleDelegate
{
    Q_OBJECT

public:
    explicit QMessageTableViewDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void drawImage(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Kept for the page; painting does not mark matches.
    void setFilterRegExp(const QRegExp& expression);
    QRegExp filterRegExp() const;

    // The picture a chat row shows: its head image, else the stock picture of
    // a person or a group; null while either is being read (view repaints
    // once it is in).
    static QImage headImage(const QWhatsappMessageNode& chat, const QWidget* view);

protected:
    virtual void drawCheckbox(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void drawText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void drawHeadImage(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void drawBgColor(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

private:
    QRegExp m_filter;
};
