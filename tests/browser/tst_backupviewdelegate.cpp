/*
 * Builds a real QTableView over a QFileModel of QBackupChunk rows painted by QBackupViewDelegate,
 * then checks the delegate through geometry and through grabs of the viewport's pixels. The checks
 * cover where the rename editor sits and how wide it grows, which column gets an editor, where the
 * selection highlight starts, how far a long name is drawn, what a row without a record paints,
 * and when hovering emits adjustStyleBtnPos. BackupTable owns every object the view points at, so
 * each test builds one locally and it is torn down at scope end.
 */
#include "QBackupChunk.h"
#include "QBackupViewDelegate.h"
#include "QFileModel.h"
#include "QTKProjectPath.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Pure red is unlike the white background and white rows, so a single pixel tells whether the
// highlight is there.
const QColor kSelected(255, 0, 0);
// The same white is handed to the delegate as the view background and used by paintsIn as "nothing
// drawn".
const QColor kViewBackground(255, 255, 255);

// The backup list's columns, 150 pixels each and rows 54 high, painted by the delegate.
struct BackupTable
{
    // A null entry becomes a row with a null record pointer, for testing empty rows. Other names
    // get a chunk kept alive in owned, while rows holds the raw pointers the model reads.
    explicit BackupTable(const std::vector<const char*>& names)
    {
        for (const char* name : names) {
            if (!name) {
                rows.push_back(nullptr);
                continue;
            }
            auto record = std::make_unique<QBackupChunk>();
            record->setName(name);
            record->setImage(":/nonexistent.png");
            rows.push_back(record.get());
            owned.push_back(std::move(record));
        }
        model.setHeaderList({"", "Name", "Model", "Version", "Backup Date", "Size", ""});
        // Rows are filled white like the view, so an unselected row counts as unpainted and only
        // text, icons and highlights show up in pixel checks.
        model.setItemBgColor(Qt::white, Qt::white);
        model.setDatas(&rows);
        delegate.setItemMargins(QFileModel::ColumnActions, QMargins(5, 0, 5, 1));
        delegate.setViewBgColor(kViewBackground);
        delegate.setSelectedBackgroundColor(kSelected);
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        // Rows are 54 high with both headers hidden, so row 0 starts at the viewport top and row 1
        // at y 54.
        view.verticalHeader()->setDefaultSectionSize(54);
        view.verticalHeader()->hide();
        view.horizontalHeader()->hide();
        view.setShowGrid(false);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        for (int column = 0; column < QFileModel::ColumnCount; ++column)
            view.setColumnWidth(column, 150);
        // The seven header columns at 150 pixels take 1050 of the 1100, so every cell lies inside
        // the grabbed viewport.
        view.resize(1100, 200);
        view.show();
    }

    // visualRect is in viewport coordinates, the same space as the viewport grab that paintsIn and
    // isPlain read.
    QRect cell(int row, int column) const { return view.visualRect(model.index(row, column)); }

    QStyleOptionViewItem option(int row, int column) const
    {
        // Only the rect is filled in; the delegate calls in these tests get default values for
        // every other option field.
        QStyleOptionViewItem option;
        option.rect = cell(row, column);
        return option;
    }

    // Whether any pixel of the area differs from the view background.
    bool paintsIn(const QRect& area) const
    {
        // A fresh grab each call, so the result reflects the latest selection or image change; the
        // area's right and bottom edges are inclusive.
        const QImage shot = view.viewport()->grab().toImage();
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (shot.pixelColor(x, y) != kViewBackground)
                    return true;
            }
        }
        return false;
    }

    // Whether the area is one plain fill, with nothing drawn on it.
    bool isPlain(const QRect& area) const
    {
        const QImage shot = view.viewport()->grab().toImage();
        // The top-left pixel sets the reference colour, so the area counts as plain when every
        // pixel matches it, whatever that colour is.
        const QColor fill = shot.pixelColor(area.topLeft());
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (shot.pixelColor(x, y) != fill)
                    return false;
            }
        }
        return true;
    }

    // Members are destroyed in reverse order, so the view and delegate go first, then the model,
    // then rows and owned, which the model still points to until then.
    std::vector<std::unique_ptr<QBackupChunk>> owned;
    std::vector<IBaseChunk*> rows;
    QFileModel model;
    QBackupViewDelegate delegate;
    QTableView view;
};

} // namespace

class TestBackupViewDelegate : public QObject
{
    Q_OBJECT

private slots:
    void theRenameEditorIsJustWiderThanTheName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("short name, 20 pixels at least") << "i";
        QTest::newRow("ordinary name") << "Holiday phone";
        QTest::newRow("long name, capped by the cell") << "A backup name far too long to fit into its cell at all";
    }

    void theRenameEditorIsJustWiderThanTheName()
    {
        QFETCH(QString, name);
        BackupTable table({name.toUtf8().constData()});
        const QModelIndex index = table.model.index(0, QFileModel::ColumnName);
        std::unique_ptr<QWidget> editor(table.delegate.createEditor(table.view.viewport(), table.option(0, 1), index));
        QVERIFY(editor);
        table.delegate.updateEditorGeometry(editor.get(), table.option(0, 1), index);
        const QRect cell = table.cell(0, 1);
        const int textWidth = editor->fontMetrics().horizontalAdvance(name);
        // Width is the name's advance clamped to [20, cell width - 35], plus 5; height is 22,
        // centred. In a 150 by 54 cell, "i" gives 20 + 5 = 25 and the long name 115 + 5 = 120,
        // with the top at 27 - 11 = 16 below the cell's top.
        QCOMPARE(editor->geometry(), QRect(cell.left() + 2, cell.top() + cell.height() / 2 - 11,
                                           qBound(20, textWidth, cell.width() - 35) + 5, 22));
        // The cap keeps the editor at or below 150 - 30 = 120 pixels, clear of the cell's right
        // end.
        QVERIFY(editor->width() <= cell.width() - 30);
    }

    void onlyTheNameColumnHasAnEditor()
    {
        BackupTable table({"Phone"});
        for (int column = 0; column < QFileModel::ColumnCount; ++column) {
            std::unique_ptr<QWidget> editor(table.delegate.createEditor(
                table.view.viewport(), table.option(0, column), table.model.index(0, column)));
            // The unique_ptr deletes any editor made, so an unexpected one does not leak into the
            // next column.
            QCOMPARE(editor != nullptr, column == QFileModel::ColumnName);
        }
    }

    void theFirstRowsHighlightStartsTwoPixelsLower()
    {
        BackupTable table({"First", "Second"});
        table.view.selectRow(0);
        const QRect first = table.cell(0, QFileModel::ColumnName);
        const int x = first.left() + 2;
        // The top two pixel rows of the first row stay background when it is selected; the
        // highlight begins at top + 2.
        QVERIFY(!table.paintsIn(QRect(x, first.top(), 1, 2)));
        QImage shot = table.view.viewport()->grab().toImage();
        QCOMPARE(shot.pixelColor(x, first.top() + 2), kSelected);

        table.view.selectRow(1);
        const QRect second = table.cell(1, QFileModel::ColumnName);
        shot = table.view.viewport()->grab().toImage();
        // For a row other than the first, the highlight starts at the row's own top.
        QCOMPARE(shot.pixelColor(x, second.top()), kSelected);
    }

    void aLongNameStopsShortOfTheRenameButton()
    {
        // Forty W's are far wider than the 150-pixel cell, so the name must be cut off.
        BackupTable table({"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"});
        const QRect cell = table.cell(0, QFileModel::ColumnName);
        // Text in the name's 5-pixel inset and in the 25 pixels left for the button stays away.
        QVERIFY(table.paintsIn(QRect(cell.left() + 5, cell.top() + 10, cell.width() - 30, cell.height() - 20)));
        // This covers x from right - 23 to right inclusive, the last 24 pixels where no text may
        // appear.
        QVERIFY(!table.paintsIn(QRect(cell.right() - 23, cell.top() + 10, 24, cell.height() - 20)));
    }

    void aRowWithoutRecordPaintsNoIconAndNoName()
    {
        BackupTable table({nullptr});
        for (int column : {QFileModel::ColumnIcon, QFileModel::ColumnName}) {
            // Inside the row's inset, above its bottom line.
            const QRect cell = table.cell(0, column);
            QVERIFY(table.isPlain(cell.adjusted(column == QFileModel::ColumnIcon ? 5 : 0, 2, 0, -2)));
        }
        // The same cells of a record show its icon and name.
        BackupTable listed({"Phone"});
        // A real image gives the icon cell something to draw, unlike the path set in the
        // constructor.
        listed.owned.front()->setImage(
            QTKProjectPath::getResourcePath(QStringLiteral("/image/MainWgt/Backup/icon_iphone.png")).toStdString());
        for (int column : {QFileModel::ColumnIcon, QFileModel::ColumnName}) {
            const QRect cell = listed.cell(0, column);
            QVERIFY(!listed.isPlain(cell.adjusted(column == QFileModel::ColumnIcon ? 5 : 0, 2, 0, -2)));
        }
    }

    void hoveringAnotherRowAsksToMoveTheRenameButton()
    {
        BackupTable table({"First", "Second"});
        QSignalSpy moved(&table.delegate, &QBackupViewDelegate::adjustStyleBtnPos);
        const QModelIndex second = table.model.index(1, QFileModel::ColumnName);
        QMouseEvent move(QEvent::MouseMove, table.cell(1, 1).center(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // The stored hover row (0) differs from the row under the move (1), so the move counts as
        // entering a new row.
        table.delegate.setHoverRow(0);
        // The event is reported as handled, and the signal carries the index of the newly hovered
        // row.
        QVERIFY(table.delegate.editorEvent(&move, &table.model, table.option(1, 1), second));
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.first().first().value<QModelIndex>(), second);

        // Once the stored hover row matches the row under the move, the same move emits nothing
        // more.
        table.delegate.setHoverRow(1);
        table.delegate.editorEvent(&move, &table.model, table.option(1, 1), second);
        QCOMPARE(moved.count(), 1);
    }
};

QTEST_MAIN(TestBackupViewDelegate)
#include "tst_backupviewdelegate.moc"
