/*
 * Builds the backup-list gallery pages: an empty one, a plain filled one and three filled variants
 * that act on the list after it is shown. galleryBackupRecords makes the three sample records and
 * is also used by the flow gallery's restore list. After setFileDatas, a single-shot timer runs
 * one helper, which sends tooltip or mouse events or moves the real cursor. The page's
 * galleryScreenshotDelay property gives those steps time to finish. The plain filled page opens an
 * editor on the third row's name instead.
 */
#include "BackupListGallery.h"

#include "AppChoice.h"
#include "QBackupChunk.h"
#include "QBackupFileListWgt.h"
#include "QBackupFileSortModel.h"
#include "QFileModel.h"
#include "QTKBaseButton.h"
#include "QTKStyleButton.h"
#include "QTKDataTableView.h"
#include "QTKViewRowData.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHelpEvent>
#include <QLatin1String>
#include <QMouseEvent>
#include <QString>
#include <QTimer>
#include <QToolTip>

#include <vector>

namespace {

// One sample backup; the C strings go straight to the record's setters.
struct GalleryBackup
{
    const char* name;
    const char* model;
    const char* version;
    const char* date;
    long long bytes;
    bool encrypted;
};

// Hovers the first row and rests on its View button until its tip shows.
void showViewButtonTip(QBackupFileListWgt* page)
{
    QTKDataTableView* table = page->tableView();
    QWidget* viewport = table->viewport();
    // The hover over the first row's name cell is sent before any tooltip request, so the row is
    // hovered while the buttons are probed.
    const QPoint name = table->visualRect(page->sortModel()->index(0, QFileModel::ColumnName)).center();
    QMouseEvent hover(QEvent::MouseMove, name, viewport->mapToGlobal(name), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &hover);
    const QRect actions = table->visualRect(page->sortModel()->index(0, QFileModel::ColumnActions));
    // From the right, where Delete is: the tips on the way cost time.
    for (int x = actions.right(); x >= actions.left(); --x) {
        const QPoint at(x, actions.center().y());
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &help);
        // Stops at the first x where the tooltip event is accepted and a tip is showing; if none
        // is found, the function ends with no tip.
        if (help.isAccepted() && !QToolTip::text().isEmpty())
            return;
    }
}

// Lets the window system deliver the pointer's moves.
void settle(int ms)
{
    // Pumps events in slices of at most 10 ms until ms have passed, so the caller is blocked for
    // about that long.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The pointer rests on the first row's Delete button, then moves straight
// onto Import above the list, as a user's mouse does.
void hoverDeleteThenImport(QBackupFileListWgt* page)
{
    QTKDataTableView* table = page->tableView();
    QWidget* viewport = table->viewport();
    const QRect actions = table->visualRect(page->sortModel()->index(0, QFileModel::ColumnActions));
    // This helper moves the real cursor, so the window system produces the hover itself rather
    // than receiving synthetic moves.
    QCursor::setPos(viewport->mapToGlobal(actions.center()));
    settle(150);
    // From the right, where Delete is: the tips on the way cost time.
    for (int x = actions.right(); x >= actions.left(); --x) {
        const QPoint at(x, actions.center().y());
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &help);
        // Delete is recognised by its tooltip text, and the cursor is then placed 4 pixels left of
        // the x where it was found.
        if (help.isAccepted() && QToolTip::text() == page->deleteButton()->toolTip()) {
            QCursor::setPos(viewport->mapToGlobal(at - QPoint(4, 0)));
            break;
        }
    }
    settle(150);
    // The tip is hidden before the pointer jumps to Import.
    QToolTip::hideText();
    QCursor::setPos(page->importButton()->mapToGlobal(page->importButton()->rect().center()));
    settle(150);
}

// Rests on the name of the damaged row until its tip shows.
void showDamagedRowTip(QBackupFileListWgt* page)
{
    QTKDataTableView* table = page->tableView();
    // Walks the sorted rows to find the first damaged record, sends one tooltip event at its name
    // cell and stops; rows with no chunk are skipped.
    for (int row = 0; row < page->sortModel()->rowCount(); ++row) {
        const QModelIndex name = page->sortModel()->index(row, QFileModel::ColumnName);
        const auto* record = static_cast<const QBackupChunk*>(QTKViewRowData::chunk(name));
        if (!record || !record->getIsDamaged())
            continue;
        const QPoint at = table->visualRect(name).center();
        QHelpEvent help(QEvent::ToolTip, at, table->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(table->viewport(), &help);
        return;
    }
}

} // namespace

std::vector<IBaseChunk*>* galleryBackupRecords(bool filled)
{
    // The vector and its records are created with new; when filled is false, an empty vector is
    // still returned, never null.
    auto* records = new std::vector<IBaseChunk*>;
    if (!filled)
        return records;
    const GalleryBackup backups[] = {
        {"Mara's iPhone", "iPhone 14 Pro", "17.5.1", "2024-03-09 14:05", 2480343613LL, false},
        {"Work phone", "iPhone 13 mini", "16.7.2", "2024-01-22 09:41", 851863142LL, true},
        {"Léon's iPhone", "iPhone 15", "18.0", "2024-05-30 20:17", 5443871457LL, false},
    };
    // Each record gets its own insert time, counting up from this value: the three rows get it, it
    // + 1 and it + 2.
    long long insertTime = 1700000000000LL;
    for (const GalleryBackup& backup : backups) {
        auto* record = new QBackupChunk;
        record->setName(backup.name);
        record->setModel(backup.model);
        record->setIOSVersion(backup.version);
        record->setDateTime(backup.date);
        // The text date is parsed with the same pattern it is written in, giving its value in
        // seconds since the epoch.
        record->setDateTimeValue(QDateTime::fromString(QLatin1String(backup.date), QStringLiteral("yyyy-MM-dd hh:mm"))
                                     .toSecsSinceEpoch());
        record->setSizeValue(backup.bytes);
        record->setIsProtected(backup.encrypted);
        record->setBackupPath("/nonexistent");
        record->setInsertTime(insertTime++);
        records->push_back(record);
    }
    return records;
}

QWidget* createBackupListPage(const QString& name)
{
    // The flags pick the variant; filled covers every page with records, and besides those only
    // the empty page is accepted.
    const bool tip = name == QLatin1String("backup-list-tip");
    const bool hover = name == QLatin1String("backup-list-hover");
    const bool damaged = name == QLatin1String("backup-list-damaged");
    const bool filled = tip || hover || damaged || name == QLatin1String("backup-list");
    if (!filled && name != QLatin1String("backup-list-empty"))
        return nullptr;
    // One AppChoice, created on the first call, is shared by every page this function builds.
    static AppChoice app(1, 1);
    auto* page = new QBackupFileListWgt;
    app.attach(page);
    page->updateToChange();
    page->resize(1000, 640);
    page->setTitle(QCoreApplication::translate("QBackupFileListWgt", "Export %1 data to computer").arg(QStringLiteral("WhatsApp")));
    page->setBtnText(QCoreApplication::translate("QBackupFileListWgt", "Export to Computer"));
    std::vector<IBaseChunk*>* records = galleryBackupRecords(filled);
    if (damaged) {
        // A copy of the first phone's backup, of the same date, whose manifest is junk.
        const auto* first = static_cast<const QBackupChunk*>(records->front());
        auto* copy = new QBackupChunk;
        copy->setName(first->getName());
        copy->setModel(first->getModel());
        copy->setIOSVersion(first->getIOSVersion());
        copy->setDateTime(first->getDateTime());
        copy->setDateTimeValue(first->getDateTimeValue());
        // The copy keeps the name, model, version, date and size, but gets no insert time or
        // protected flag and is marked damaged.
        copy->setSizeValue(first->getSizeValue());
        copy->setBackupPath("/home/mara/Backups/copy/00008110-000A1C2E3B04801E");
        copy->setIsDamaged(true);
        records->push_back(copy);
    }
    page->setFileDatas(records);
    if (damaged) {
        // The delays leave time for the helpers: here the tip is sent 100 ms in. On the hover page
        // the three 150 ms settles after 100 ms make 550 ms, plus the tooltip sweep, within 1500.
        page->setProperty("galleryScreenshotDelay", 500);
        QTimer::singleShot(100, page, [page] { showDamagedRowTip(page); });
    } else if (tip) {
        // A zero timer runs the helper on the event loop's first pass, after the caller has the
        // page.
        QTimer::singleShot(0, page, [page] { showViewButtonTip(page); });
    } else if (hover) {
        page->setProperty("galleryScreenshotDelay", 1500);
        QTimer::singleShot(100, page, [page] { hoverDeleteThenImport(page); });
    } else if (filled) {
        QTimer::singleShot(0, page, [page] {
            // Row 2 of the sort model is the third row in its current order.
            page->tableView()->edit(page->sortModel()->index(2, QFileModel::ColumnName));
        });
    }
    return page;
}
