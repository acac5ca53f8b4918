/*
 * Exercises the details table models against a ChunkRows list of rows. Each test builds the rows,
 * points the model at them with setDatas, then drives inserts, refreshes, check changes or fetches
 * while QSignalSpy records what the model announces. The model reads the rows through that
 * pointer, so tests edit chunks.rows directly and then call the matching refresh or insert method.
 * Check tests read itemCheckChange's argument as an aggregate over all rows: 0 for none checked, 1
 * for some, 2 for all (and for an empty list). QTkDynamicModel is tested the same way, but it
 * exposes rows in blocks, so rowCount grows only through fetchMore or loadAllData.
 */
#include "ChunkRows.h"
#include "QBaseDetailsModel.h"
#include "QTkDynamicModel.h"
#include "TKViewRoles.h"
#include "TitleModel.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QSignalSpy>
#include <QtTest>

// Signal and data checks for QBaseDetailsModel and QTkDynamicModel, each slot building its own
// rows and model.
class TestDetailsModel : public QObject
{
    Q_OBJECT

private:
    // Collects the first argument of each recorded emission as an int, in emission order; it
    // serves both itemCheckChange (the aggregate state) and numberPopulated (the block size).
    static QList<int> emittedStates(const QSignalSpy& spy)
    {
        QList<int> states;
        for (const QList<QVariant>& arguments : spy)
            states << arguments.at(0).toInt();
        return states;
    }

private slots:
    void staysConsistentThroughResetsAndAppends()
    {
        ChunkRows chunks { "a", "b" };
        TitleModel<QBaseDetailsModel> model;
        model.setHeaderList({ "check", "title" });
        // From here on the tester checks the model's contract on every signal, so each later
        // insert or reset must agree with rowCount.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setDatas(&chunks.rows);
        // The row goes into the shared vector first; the model learns of it only through
        // insertRefeshLastRow, which announces row 2 alone.
        chunks.add("c");
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.insertRefeshLastRow();
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 2);
        QCOMPARE(model.rowCount(), 3);
        // Rows appended together are announced in one insert.
        for (const char* title : { "d", "e", "f" })
            chunks.add(title);
        // With six rows, the last three are announced as one insert from 3 to 5.
        model.insertRefeshLastRows(3);
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(inserted.at(1).at(1).toInt(), 3);
        QCOMPARE(inserted.at(1).at(2).toInt(), 5);
        QCOMPARE(model.rowCount(), 6);
        // Column 1 is the title column and shows the row's text.
        QCOMPARE(model.index(5, 1).data().toString(), QStringLiteral("f"));
        chunks.rows.clear();
        // refresh makes the model re-read the now empty vector.
        model.refresh();
        QCOMPARE(model.rowCount(), 0);
        // A null vector is accepted and reads as zero rows.
        model.setDatas(nullptr);
        QCOMPARE(model.rowCount(), 0);
    }

    // With no vector set, every query answers empty, and the check methods neither emit nor change
    // anything.
    void withoutVectorNothingIsThere()
    {
        QBaseDetailsModel model;
        model.setHeaderList({ "check" });
        QSignalSpy states(&model, &QBaseDetailsModel::itemCheckChange);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.index(0, 0).isValid());
        model.refreshCheckState();
        model.OnStateChanged(2);
        QCOMPARE(states.count(), 0);
        QVERIFY(!model.setData(model.index(0, 0), 2, Qt::CheckStateRole));
    }

    // Per-row check values and the expected aggregate: 0 when no row is nonzero, 2 when every row
    // is nonzero (so also for no rows), 1 otherwise; e.g. {2, 0} gives 1 and {1, 1} gives 2.
    void aggregateCheckState_data()
    {
        QTest::addColumn<QList<int>>("checks");
        QTest::addColumn<int>("expected");
        QTest::newRow("no rows") << QList<int>() << 2;
        QTest::newRow("none checked") << QList<int> { 0, 0, 0 } << 0;
        QTest::newRow("one partly checked") << QList<int> { 1, 0, 0 } << 1;
        QTest::newRow("all partly checked") << QList<int> { 1, 1 } << 2;
        QTest::newRow("some checked") << QList<int> { 2, 0 } << 1;
        QTest::newRow("all checked") << QList<int> { 2, 2, 2 } << 2;
    }

    void aggregateCheckState()
    {
        QFETCH(QList<int>, checks);
        QFETCH(int, expected);
        ChunkRows chunks;
        for (int check : checks)
            chunks.add("row", check);
        QBaseDetailsModel model;
        model.setHeaderList({ "check" });
        model.setDatas(&chunks.rows);
        QSignalSpy states(&model, &QBaseDetailsModel::itemCheckChange);
        // refreshCheckState recounts and emits exactly one aggregate.
        model.refreshCheckState();
        QCOMPARE(emittedStates(states), QList<int> { expected });
        // A partly checked row shows as checked.
        for (int row = 0; row < checks.size(); ++row)
            QCOMPARE(model.data(model.index(row, 0), Qt::CheckStateRole).toInt(), checks.at(row) ? 2 : 0);
    }

    // Checks are taken only in the column set by setCheckInColumn, here column 1.
    void setDataTakesChecksOnlyInTheCheckColumn()
    {
        ChunkRows chunks { "a", "b" };
        QBaseDetailsModel model;
        model.setHeaderList({ "title", "check" });
        model.setCheckInColumn(1);
        model.setDatas(&chunks.rows);
        QSignalSpy states(&model, &QBaseDetailsModel::itemCheckChange);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        QVERIFY(!model.setData(model.index(0, 0), 2, Qt::CheckStateRole));
        // The refused write leaves the row unchecked.
        QCOMPARE(chunks[0]->GetCheck(), 0);

        // The user role sets the state without a recount.
        QVERIFY(model.setData(model.index(0, 1), 2, Qt::UserRole));
        QCOMPARE(chunks[0]->GetCheck(), 2);
        QCOMPARE(states.count(), 0);
        // The user role still announces the changed cell.
        QCOMPARE(changed.count(), 1);

        // A disabled check changes nothing, yet the check role still recounts.
        chunks[1]->setCheckEnable(false);
        QVERIFY(model.setData(model.index(1, 1), 2, Qt::CheckStateRole));
        QCOMPARE(chunks[1]->GetCheck(), 0);
        // The recount sees row 0 checked and row 1 not, so the aggregate is 1.
        QCOMPARE(emittedStates(states), QList<int> { 1 });
        // No new dataChanged follows, since the disabled row kept its value.
        QCOMPARE(changed.count(), 1);
        // Only the check and user roles are writable.
        QVERIFY(!model.setData(model.index(1, 1), 2, Qt::DisplayRole));
    }

    // OnStateChanged sets each row in turn and recounts after each one: with three rows, checking
    // emits 1, 1, 2 and unchecking 1, 1, 0.
    void checkingAllRowsRecountsAfterEachRow()
    {
        ChunkRows chunks(3);
        QBaseDetailsModel model;
        model.setHeaderList({ "check" });
        model.setDatas(&chunks.rows);
        QSignalSpy states(&model, &QBaseDetailsModel::itemCheckChange);
        model.OnStateChanged(true);
        QCOMPARE(emittedStates(states), (QList<int> { 1, 1, 2 }));
        model.OnStateChanged(false);
        // mid(3) skips the three emissions of the checking pass.
        QCOMPARE(emittedStates(states).mid(3), (QList<int> { 1, 1, 0 }));
    }

    // Background alternates by row: even rows take setItemBgColor's first colour and odd rows its
    // second. Text is the other way round: even rows take setItemTextColor's second colour and odd
    // rows its first.
    void rolesAnswerLookAndChunk()
    {
        ChunkRows chunks(3);
        chunks[2]->setIsDeleted(true);
        chunks[1]->setColumnEnable(1, false);
        QBaseDetailsModel model;
        model.setHeaderList({ "check", "title" });
        model.setDatas(&chunks.rows);
        model.setItemBgColor(Qt::white, Qt::gray);
        model.setItemTextColor(Qt::red, Qt::blue);
        model.setHoverBgColor(Qt::black, Qt::green);
        model.setHoverRow(1);
        auto brush = [&model](int row, int role) { return model.data(model.index(row, 0), role).value<QBrush>().color(); };

        QCOMPARE(brush(0, Qt::BackgroundRole), QColor(Qt::white));
        // The hovered row uses the hover pair instead: black background, green text.
        QCOMPARE(brush(1, Qt::BackgroundRole), QColor(Qt::black));
        QCOMPARE(brush(2, Qt::BackgroundRole), QColor(Qt::white));
        QCOMPARE(brush(0, Qt::ForegroundRole), QColor(Qt::blue));
        QCOMPARE(brush(1, Qt::ForegroundRole), QColor(Qt::green));
        // A deleted row's text colour overrides the alternating text colour.
        QCOMPARE(brush(2, Qt::ForegroundRole), QColor(255, 140, 71));
        // -1 hovers no row, so row 1 falls back to the odd-row colours.
        model.setHoverRow(-1);
        QCOMPARE(brush(1, Qt::BackgroundRole), QColor(Qt::gray));
        QCOMPARE(brush(1, Qt::ForegroundRole), QColor(Qt::red));

        QCOMPARE(model.data(model.index(0, 0), Qt::FontRole).value<QFont>().family(), QString("Tahoma"));
        QCOMPARE(model.data(model.index(0, 0), Qt::FontRole).value<QFont>().pixelSize(), 12);
        // ChunkPointerRole gives the very chunk object of that row.
        QCOMPARE(model.data(model.index(1, 0), TK_UI::ChunkPointerRole).value<void*>(), static_cast<void*>(chunks[1]));
        QCOMPARE(model.data(model.index(2, 1), TK_UI::DeletedRole).toBool(), true);
        QCOMPARE(model.data(model.index(1, 1), TK_UI::ColumnEnableRole).toBool(), false);
        QCOMPARE(model.data(model.index(0, 1), TK_UI::ColumnEnableRole).toBool(), true);
        // Check state is answered only in the check column, and the check column has no display
        // text or tooltip.
        QVERIFY(!model.data(model.index(0, 1), Qt::CheckStateRole).isValid());
        QVERIFY(!model.data(model.index(0, 0), Qt::DisplayRole).isValid());
        QVERIFY(!model.data(model.index(0, 0), Qt::ToolTipRole).isValid());
    }

    // Header text is given only for horizontal DisplayRole sections inside the header list; every
    // other case gives an invalid QVariant.
    void headerAndFlags_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("title") << 1 << int(Qt::Horizontal) << int(Qt::DisplayRole) << QVariant("Size");
        QTest::newRow("vertical") << 1 << int(Qt::Vertical) << int(Qt::DisplayRole) << QVariant();
        QTest::newRow("other role") << 1 << int(Qt::Horizontal) << int(Qt::ToolTipRole) << QVariant();
        QTest::newRow("past the titles") << 2 << int(Qt::Horizontal) << int(Qt::DisplayRole) << QVariant();
        QTest::newRow("negative") << -1 << int(Qt::Horizontal) << int(Qt::DisplayRole) << QVariant();
    }

    void headerAndFlags()
    {
        QFETCH(int, section);
        QFETCH(int, orientation);
        QFETCH(int, role);
        QFETCH(QVariant, expected);
        ChunkRows chunks(1);
        QBaseDetailsModel model;
        model.setHeaderList({ "Name", "Size" });
        model.setDatas(&chunks.rows);
        QCOMPARE(model.headerData(section, Qt::Orientation(orientation), role), expected);
        // The check column's flags differ from the title column's by 16, Qt::ItemIsUserCheckable;
        // an invalid index has no flags.
        QCOMPARE(int(model.flags(model.index(0, 0))), 57);
        QCOMPARE(int(model.flags(model.index(0, 1))), 41);
        QCOMPARE(int(model.flags(QModelIndex())), 0);
    }

    void cellAndRowRefreshesAnnounceOnlyValidCells()
    {
        ChunkRows chunks(2);
        QBaseDetailsModel model;
        model.setHeaderList({ "a", "b", "c" });
        model.setDatas(&chunks.rows);
        // QSignalSpy needs Qt::Orientation registered to record headerDataChanged's arguments.
        qRegisterMetaType<Qt::Orientation>();
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy header(&model, &QAbstractItemModel::headerDataChanged);
        model.refreshData(1, 2);
        // Row 5 is past the two rows, so nothing is emitted.
        model.refreshData(5, 0);
        // The row refresh covers columns 0 through 2 in one signal.
        model.refeshRow(0);
        // A column refresh emits only headerDataChanged, not dataChanged.
        model.refreshColumn(1);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(1, 2));
        QCOMPARE(changed.at(1).at(0).toModelIndex(), model.index(0, 0));
        QCOMPARE(changed.at(1).at(1).toModelIndex(), model.index(0, 2));
        QCOMPARE(header.count(), 1);
    }

    // Blocks are 100 rows: 250 rows come in as 100, 100 and 50, and numberPopulated reports each
    // block's size.
    void dynamicModelFetchesInBlocks()
    {
        ChunkRows chunks(250);
        TitleModel<QTkDynamicModel> model;
        model.setHeaderList({ "check" });
        QSignalSpy populated(&model, &QTkDynamicModel::numberPopulated);
        model.setDatas(&chunks.rows);
        // setDatas alone exposes no rows until they are fetched.
        QCOMPARE(model.rowCount(), 0);
        while (model.canFetchMore(QModelIndex()))
            model.fetchMore(QModelIndex());
        QCOMPARE(emittedStates(populated), (QList<int> { 100, 100, 50 }));
        QCOMPARE(model.rowCount(), 250);

        // resetCount hides the rows again, so loadAllData has all 250 to load.
        model.resetCount();
        QCOMPARE(model.rowCount(), 0);
        model.loadAllData();
        QCOMPARE(emittedStates(populated).mid(3), (QList<int> { 100, 100, 50 }));
        QVERIFY(!model.canFetchMore(QModelIndex()));

        model.refresh();
        QCOMPARE(model.rowCount(), 250);
    }

    void dynamicModelChecksLoadedRowsButCountsAll()
    {
        ChunkRows chunks(150);
        QTkDynamicModel model;
        model.setHeaderList({ "check" });
        model.setDatas(&chunks.rows);
        // One fetch exposes rows 0 to 99 of the 150.
        model.fetchMore(QModelIndex());
        // Rows not yet loaded are still reachable by index.
        QVERIFY(model.index(149, 0).isValid());
        QSignalSpy states(&model, &QBaseDetailsModel::itemCheckChange);
        // Only the 100 loaded rows are set, one emission each, but the aggregate counts all 150
        // rows, so the last emission is 1 rather than 2.
        model.OnStateChanged(2);
        QCOMPARE(states.count(), 100);
        QCOMPARE(states.last().at(0).toInt(), 1);
        QCOMPARE(chunks[99]->GetCheck(), 2);
        // Row 100 was not loaded, so it stays unchecked.
        QCOMPARE(chunks[100]->GetCheck(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDetailsModel)
#include "tst_detailsmodel.moc"
