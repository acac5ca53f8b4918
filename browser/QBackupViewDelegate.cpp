/*
 * Draws and edits the rows of a backup list: the name column gets a row background and the
 * record's elided name, the icon column the record's image, and each row a bottom line. Only the
 * name column can be edited; the editor refuses characters a file name cannot hold, fits itself to
 * the name and writes a non-empty result straight into the row's record.
 */
#include "QBackupViewDelegate.h"

#include "QBackupChunk.h"
#include "QFileModel.h"
#include "QTKLineEdit.h"
#include "QTKViewRowData.h"

#include <QPainter>
#include <QRegExpValidator>

#include <algorithm>

namespace {

// The characters a file system or the history file cannot take in a name.
const char* const kNamePattern = "[^\\\\/:*?\"<>|]*";
const QColor kNameColor(57, 57, 57);
constexpr int kFirstRowDrop = 2;
constexpr int kIconSize = 24;
constexpr int kIconRightGap = 3;
constexpr int kTitleLeft = 5;
constexpr int kTitleRight = 25;
constexpr int kEditorLeft = 2;
constexpr int kEditorMinText = 20;
constexpr int kEditorRightRoom = 35;
constexpr int kEditorExtra = 5;
constexpr int kEditorHeight = 22;

// The model's font for the row; an index with no font role yields a default QFont.
QFont fontOf(const QModelIndex& index)
{
    return index.data(Qt::FontRole).value<QFont>();
}

} // namespace

QBackupViewDelegate::QBackupViewDelegate(QObject* parent)
    : QBaseRecoveryDelegate(parent)
{
}

QBackupChunk* QBackupViewDelegate::recordOf(const QModelIndex& index)
{
    // Null when the row has no chunk or its chunk is of another kind; every caller then skips its
    // work.
    return dynamic_cast<QBackupChunk*>(QTKViewRowData::chunk(index));
}

void QBackupViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    QStyleOptionViewItem item(option);
    item.rect = getItemRect(option, index);
    // The first row's content sits 2 px lower than the rest.
    if (index.row() == 0)
        item.rect.setTop(item.rect.top() + kFirstRowDrop);

    // The whole cell is cleared first, so the gap above row 0 shows the view's background.
    painter->fillRect(option.rect, viewBgColor());
    if (index.column() == QFileModel::ColumnName) {
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        painter->fillRect(item.rect, selected ? getSelectedBackgroundColor() : itemBgColor(index));
        drawControl(painter, item, index);
        paintTitle(painter, item, index);
    } else {
        QTKBaseStyleDelegate::paint(painter, item, index);
        if (index.column() == QFileModel::ColumnIcon)
            paintIcon(painter, item.rect, index);
    }
    painter->setPen(bottomLineColor());
    // The line runs along the cell's bottom, across the item rect's width.
    painter->drawLine(item.rect.left(), option.rect.bottom(), item.rect.right(), option.rect.bottom());
}

void QBackupViewDelegate::paintIcon(QPainter* painter, const QRect& item, const QModelIndex& index) const
{
    const QBackupChunk* record = recordOf(index);
    if (!record)
        return;
    QImage icon(QString::fromStdString(record->GetImage()));
    const int middle = item.top() + item.height() / 2;
    const int right = item.right() - kIconRightGap;
    // The 24-pixel square ends 3 px left of the item's right edge and is centred in height: with
    // item.right() at 100, it spans x 74 to 97.
    const QRect square(right - kIconSize + 1, middle - kIconSize / 2, kIconSize, kIconSize);
    ImageDrawInfo info;
    info.bgColor = Qt::transparent;
    info.cornerColor = Qt::transparent;
    info.fgColor = Qt::transparent;
    drawViewImage(painter, &icon, square, getImageDrawType(), &info);
}

void QBackupViewDelegate::paintTitle(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    const QBackupChunk* record = recordOf(index);
    if (!record)
        return;
    // Leaves 5 px at the left and 25 px at the right; the name is cut with an ellipsis to that
    // width.
    const QRect text = option.rect.adjusted(kTitleLeft, 0, -kTitleRight, 0);
    const QFont font = fontOf(index);
    const QString name = QFontMetrics(font).elidedText(QString::fromStdString(record->getName()), Qt::ElideRight,
                                                       text.width());
    painter->save();
    painter->setFont(font);
    painter->setPen(kNameColor);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, name);
    painter->restore();
}

QWidget* QBackupViewDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    Q_UNUSED(option);
    if (index.column() != QFileModel::ColumnName)
        return nullptr;
    auto* editor = new QTKLineEdit(parent);
    editor->setValidator(new QRegExpValidator(QRegExp(QString::fromLatin1(kNamePattern)), editor));
    editor->setFont(fontOf(index));
    return editor;
}

void QBackupViewDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    const QBackupChunk* record = recordOf(index);
    if (line && record)
        line->setText(QString::fromStdString(record->getName()));
}

void QBackupViewDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    Q_UNUSED(model);
    auto* line = qobject_cast<QLineEdit*>(editor);
    QBackupChunk* record = recordOf(index);
    // An empty text keeps the old name; the record itself changes and the model is not told.
    if (line && record && !line->text().isEmpty())
        record->setName(line->text().toStdString());
    // The hovered row's name changed, so its buttons are placed again.
    if (hoverRow() == index.row())
        emit adjustStyleBtnPos(index);
}

void QBackupViewDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const
{
    if (index.column() != QFileModel::ColumnName)
        return;
    const QBackupChunk* record = recordOf(index);
    const QString name = record ? QString::fromStdString(record->getName()) : QString();
    const int textWidth = editor->fontMetrics().horizontalAdvance(name);
    // As wide as the name, at least 20 px and at most the cell less 35, plus 5: a 120 px name in a
    // 200 px cell gives 125, an empty name 25.
    const int width = std::min(std::max(textWidth, kEditorMinText), option.rect.width() - kEditorRightRoom);
    const int middle = option.rect.top() + option.rect.height() / 2;
    editor->setGeometry(option.rect.left() + kEditorLeft, middle - kEditorHeight / 2, width + kEditorExtra,
                        kEditorHeight);
}

bool QBackupViewDelegate::editorControlEvent(QEvent* event, QAbstractItemModel* model,
                                             const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // On a row other than the hovered one, the buttons are placed for it and the event counts as
    // handled whatever the base returns.
    if (hoverRow() != index.row()) {
        emit adjustStyleBtnPos(index);
        QTKControlStyleDelegate::editorControlEvent(event, model, option, index);
        return true;
    }
    return QTKControlStyleDelegate::editorControlEvent(event, model, option, index);
}
