#include "GalleryLabelCheck.h"

#include <QApplication>
#include <QLabel>
#include <QSet>
#include <QTextDocument>

namespace {

constexpr QChar kEllipsis(0x2026);

// The part of the label its ancestors leave visible, in the label's coordinates.
QRect visiblePart(const QLabel& label)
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
    if (fault.isEmpty())
        return QString();
    const QString name = label.objectName().isEmpty() ? QString::fromLatin1(label.metaObject()->className())
                                                       : label.objectName();
    return QStringLiteral("%1 \"%2\": %3").arg(name, label.text().left(80), fault);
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
    QSet<const QLabel*> seen;
    for (QWidget* shown : qAsConst(windows)) {
        for (const QLabel* label : shown->findChildren<QLabel*>()) {
            if (seen.contains(label))
                continue;
            seen.insert(label);
            const QString fault = cutOf(*label);
            if (!fault.isEmpty())
                cut << fault;
        }
    }
    return cut;
}
