#include "GalleryLabelCheck.h"

#include "QTKSDComboBox.h"
#include "QTitleWords.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QSet>
#include <QTextDocument>

namespace {

constexpr QChar kEllipsis(0x2026);
// A bold label this large or larger is a page's title.
constexpr int kTitlePixelSize = 18;

// The part of the widget its ancestors leave visible, in the widget's coordinates.
QRect visiblePart(const QWidget& label)
{
    QRect visible = label.rect();
    // A label that is a window of its own (a tool tip) has no parent to cut it.
    if (label.isWindow())
        return visible;
    for (const QWidget* parent = label.parentWidget(); parent; parent = parent->parentWidget()) {
        const QRect parentRect(parent->mapTo(label.window(), QPoint(0, 0)), parent->size());
        const QRect inParent(label.mapTo(label.window(), QPoint(0, 0)), label.size());
        visible &= parentRect.translated(-inParent.topLeft());
        if (parent->isWindow())
            break;
    }
    return visible;
}

bool isRich(const QLabel& label)
{
    return label.textFormat() == Qt::RichText
        || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
}

// The size the text needs: in one line each, or wrapped at the room's width.
QSize neededSize(const QLabel& label, int room)
{
    const int frame = 2 * label.margin() + (label.indent() > 0 ? label.indent() : 0);
    if (isRich(label)) {
        QTextDocument document;
        document.setDefaultFont(label.font());
        document.setDocumentMargin(0);
        document.setHtml(label.text());
        if (label.wordWrap())
            document.setTextWidth(room - frame);
        return QSize(int(document.idealWidth()) + frame, int(document.size().height()) + frame);
    }
    // As the label measures itself: its lines, wrapped at the room when it wraps.
    const int flags = Qt::TextExpandTabs | (label.wordWrap() ? Qt::TextWordWrap : 0);
    const QRect needed = label.fontMetrics().boundingRect(
        QRect(0, 0, label.wordWrap() ? room - frame : 100000, 100000), flags, label.text());
    return needed.size() + QSize(frame, frame);
}

bool isWrappedTitle(const QLabel& label)
{
    return label.wordWrap() && !isRich(label) && label.font().bold() && label.font().pixelSize() >= kTitlePixelSize;
}

// Where a wrapped title's lines split a word, as "before|after"; empty when none does.
QString splitWordOf(const QLabel& label, int width)
{
    const QString text = label.text();
    const int start = QTitleWords::wordSplitAt(text, label.font(), width);
    return start < 0 ? QString() : QStringLiteral("%1|%2").arg(text.left(start).right(6), text.mid(start, 6));
}

QString cutOf(const QLabel& label)
{
    // Qt's tool tip sizes itself to its text.
    if (!label.isVisible() || label.text().isEmpty() || label.pixmap(Qt::ReturnByValue).width() > 0
        || label.objectName() == QLatin1String("qtooltip_label"))
        return QString();
    const QRect room = label.contentsRect() & visiblePart(label);
    // Scrolled out of its view, or behind its parent's edge as a whole: not shown, so not cut.
    if (room.isEmpty())
        return QString();
    const QSize needed = neededSize(label, label.contentsRect().width());
    QString fault;
    if (label.text().contains(kEllipsis) && label.toolTip().isEmpty())
        fault = QStringLiteral("shortened");
    else if (needed.width() > room.width())
        fault = QStringLiteral("needs %1 px wide, has %2").arg(needed.width()).arg(room.width());
    else if (needed.height() > room.height())
        fault = QStringLiteral("needs %1 px high, has %2").arg(needed.height()).arg(room.height());
    else if (isWrappedTitle(label)) {
        const QString split = splitWordOf(label, label.contentsRect().width() - 2 * label.margin());
        if (!split.isEmpty())
            fault = QStringLiteral("splits a word: %1").arg(split);
    }
    if (fault.isEmpty())
        return QString();
    const QString name = label.objectName().isEmpty() ? QString::fromLatin1(label.metaObject()->className())
                                                       : label.objectName();
    return QStringLiteral("%1 \"%2\": %3").arg(name, label.text().left(80), fault);
}

// Where a combo box draws its text, in its coordinates, and that text: the
// program's boxes draw a text of their own between their margins.
QRect comboTextArea(const QComboBox& combo, QString& text)
{
    const auto* drawn = dynamic_cast<const QTKSDComboBox*>(&combo);
    if (drawn && drawn->isCustomDraw()) {
        text = drawn->drawText();
        // As last painted: the right margin then leaves room for the button.
        return combo.rect().marginsRemoved(drawn->drawTextMargins());
    }
    text = combo.currentText();
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = combo.isEditable();
    option.frame = combo.hasFrame();
    option.currentText = text;
    return combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
}

QString cutOf(const QComboBox& combo)
{
    // An editable box shows its field, whose text scrolls.
    if (!combo.isVisible() || combo.isEditable() || combo.property(kShowsCutText).toBool())
        return QString();
    QString text;
    const QRect area = comboTextArea(combo, text);
    const QRect room = area & visiblePart(combo);
    if (text.isEmpty() || room.isEmpty())
        return QString();
    const int needed = combo.fontMetrics().horizontalAdvance(text);
    if (needed <= room.width())
        return QString();
    const QString name = combo.objectName().isEmpty() ? QString::fromLatin1(combo.metaObject()->className())
                                                       : combo.objectName();
    return QStringLiteral("%1 \"%2\": needs %3 px wide, has %4").arg(name, text.left(80)).arg(needed).arg(room.width());
}

} // namespace

QStringList cutLabels(QWidget& window)
{
    QList<QWidget*> windows{&window};
    for (QWidget* shown : QApplication::topLevelWidgets()) {
        if (shown != &window && shown->isVisible())
            windows << shown;
    }
    QStringList cut;
    QSet<const QWidget*> seen;
    for (QWidget* shown : qAsConst(windows)) {
        for (const QWidget* widget : shown->findChildren<QWidget*>()) {
            if (seen.contains(widget))
                continue;
            seen.insert(widget);
            QString fault;
            if (const auto* label = qobject_cast<const QLabel*>(widget))
                fault = cutOf(*label);
            else if (const auto* combo = qobject_cast<const QComboBox*>(widget))
                fault = cutOf(*combo);
            if (!fault.isEmpty())
                cut << fault;
        }
    }
    return cut;
}
