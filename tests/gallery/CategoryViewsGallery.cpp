/*
 * Builds the category view pages. Each page loads a small backup into a temporary folder and asks
 * the display-widget factory for the view of one category. It then feeds that view the category's
 * nodes between scanningSet and scanFinishedSet. Video pages load through ClipsBackup with
 * generated clips, and all other pages load through ViewerBackup. A suffix on the page name picks
 * the thumbnail size or, for "-player", queues playback. The constructor pumps events for 1.5
 * seconds before returning, so thumbnails have arrived by the time the page is captured.
 */
#include "CategoryViewsGallery.h"

#include "ClipsBackup.h"
#include "PlayerGallery.h"
#include "QBaseDisplayWgt.h"
#include "QMediaToolWgt.h"
#include "QTKListView.h"
#include "ViewerBackup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

namespace {

// Maps a page name to the category number passed to DisplayWgtFactory and nodesOf. Prefix matching
// covers the suffixed variants, so "category-photos-large" gives 4. Any name not matched, such as
// "category-documents", falls through to 32.
int categoryOf(const QString& page)
{
    if (page.startsWith(QLatin1String("category-photos")))
        return 4;
    if (page.startsWith(QLatin1String("category-videos")))
        return 8;
    if (page == QLatin1String("category-contacts"))
        return 2;
    return 32;
}

// Reads a whole file into a byte string. A file that cannot be opened yields an empty string, not
// an error.
std::string bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// Real clips, so that the videos get thumbnails and play.
ClipsBackup::Media galleryMedia()
{
    // Each makeGalleryClip call gets an output file name and the arguments that generate it. The
    // three results are read into the Media in the order video, audio, picture.
    return {bytesOf(makeGalleryClip("category.mp4", {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=4",
                                                     "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=4",
                                                     "-c:v", "mpeg4", "-q:v", "4", "-pix_fmt", "yuv420p", "-c:a", "aac",
                                                     "-shortest"})),
            bytesOf(makeGalleryClip("category.wav", {"-f", "lavfi", "-i", "sine=frequency=220:duration=3"})),
            bytesOf(makeGalleryClip("category.jpg", {"-f", "lavfi", "-i", "testsrc2=size=320x240", "-frames:v", "1"}))};
}

class CategoryViewPage : public QWidget
{
public:
    explicit CategoryViewPage(const QString& page)
    {
        resize(900, 560);
        QString error;
        // Only the videos pages need playable clips, so only they take the ClipsBackup path. Both
        // loads write to "backup" inside the temporary folder.
        const bool clips = page.startsWith(QLatin1String("category-videos"));
        const bool loaded = clips ? m_clips.load(m_folder.filePath("backup"), galleryMedia(), error)
                                  : m_backup.load(m_folder.filePath("backup"), error);
        // On a failed load the page shows the error text and stops there. m_view stays null, so
        // the destructor's delete does nothing.
        if (!loaded) {
            auto* reason = new QLabel(error, this);
            reason->move(20, 20);
            return;
        }
        const int category = categoryOf(page);
        m_view = QBaseDisplayWgt::DisplayWgtFactory(category, this);
        m_view->setGeometry(rect());
        m_view->showExportView(true);
        // The nodes are added between scanningSet and scanFinishedSet, so the view receives this
        // category as one completed scan.
        m_view->scanningSet();
        for (QTreeNode* node : clips ? m_clips.nodesOf(category) : m_backup.nodesOf(category))
            m_view->addDataNode(node);
        m_view->scanFinishedSet();
        // The size is changed by emitting the tool bar's own size signal. A view with no media
        // tool bar, or a page name with no size suffix, keeps the default size.
        if (auto* tool = m_view->findChild<QMediaToolWgt*>()) {
            if (page.endsWith(QLatin1String("-large")))
                emit tool->emitSizeModelChange(Wat_Browser::SizeLarge);
            else if (page.endsWith(QLatin1String("-small")))
                emit tool->emitSizeModelChange(Wat_Browser::SizeSmall);
        }
        // The thumbnails come from the worker thread.
        QElapsedTimer waited;
        waited.start();
        // Events are processed in slices of at most 50 ms until 1.5 s have passed. This gives the
        // worker thread's thumbnails time to be delivered before the constructor returns.
        while (waited.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // As a click on the second cell's play button; the player runs modally once the page shows.
        if (page.endsWith(QLatin1String("-player"))) {
            // The zero-delay timer runs the play from the event loop after construction has
            // finished. Because m_view is the context, the call is dropped if the view is
            // destroyed first. Row 1 of the list model is the second cell.
            QTimer::singleShot(0, m_view, [view = m_view] {
                auto* list = view->findChild<QTKListView*>();
                view->PlayIndex(list->model()->index(1, 0));
            });
        }
    }

    // Deleting the view here makes it go before m_backup and m_clips, whose nodes it holds. If it
    // were left to QWidget's destructor, the view would be deleted only after those members were
    // already destroyed.
    ~CategoryViewPage() override { delete m_view; }

private:
    // The temporary folder is declared first. It is therefore created before the backups load into
    // it and removed only after they have been destroyed.
    QTemporaryDir m_folder;
    ViewerBackup m_backup;
    ClipsBackup m_clips;
    QBaseDisplayWgt* m_view = nullptr;
};

} // namespace

QWidget* createCategoryViewPage(const QString& page) { return new CategoryViewPage(page); }
