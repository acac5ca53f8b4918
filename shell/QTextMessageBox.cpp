/*
 * Shows a message box whose text is displayed as word-wrapped rich text by its own label, which is
 * placed over the base's text rectangle.
 */
#include "QTextMessageBox.h"

#include "QInitCtrlStyle.h"

#include <QLabel>
#include <QTextDocument>

QTextMessageBox::QTextMessageBox(QWidget* parent)
    : QTKMessageBoxEx(parent), m_label(new QLabel(this))
{
    setTitle(QString());
    setButtonStyle(StyleOk);
    QInitCtrlStyle::InitLabel(m_label, 14, false);
    QInitCtrlStyle::InitPalette(m_label, QColor(57, 57, 57), QPalette::WindowText);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_label->setTextFormat(Qt::RichText);
}

void QTextMessageBox::setShowMessage(QString text, QString title, QTKMessageBox::Icon icon,
                                     QFlags<QTKMessageBox::ButtonStyle> style)
{
    QTextDocument document;
    document.setHtml(text);
    // The base gets the HTML converted to plain text, while the label shows the markup.
    setMessage(document.toPlainText());
    setTitle(title);
    setMessageIcon(icon);
    setButtonStyle(style);
    m_label->setText(text);
}

// Paints nothing; the label shows the text instead.
void QTextMessageBox::drawMessage(QPainter*)
{
}

void QTextMessageBox::resetControlLocation()
{
    QTKMessageBoxEx::resetControlLocation();
    // Placed after the base layout, so getTextRect reflects the new geometry.
    m_label->setGeometry(getTextRect());
}
