#include "QExportFileBatch.h"

#include "QBackgroundPriority.h"
#include "QExportFolder.h"
#include "QExportPictureSize.h"
#include "QExportThumbnails.h"

#include <QMutexLocker>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

namespace {

constexpr int kNameAttempts = 100;

} // namespace

QExportFileBatch::QExportFileBatch(const QExportFileCopier& copier, QExportFolder& folder,
                                   QExportThumbnails* thumbnails, QThreadPool* thumbnailPool,
                                   QExportSharedFiles* shared)
    : m_copier(copier)
    , m_folder(folder)
    , m_thumbnails(thumbnails)
    , m_thumbnailPool(thumbnailPool ? thumbnailPool : QThreadPool::globalInstance())
    , m_shared(shared)
{
}

int QExportFileBatch::add(const QString& source, const QString& fileName, bool picture)
{
    File file;
    file.source = source;
    file.asked = fileName;
    file.picture = picture;
    nameFile(file, false);
    m_files.push_back(std::move(file));
    return static_cast<int>(m_files.size()) - 1;
}

QExportFileBatch::~QExportFileBatch()
{
    m_copies.waitForFinished();
    QMutexLocker lock(&m_thumbnailMutex);
    while (m_thumbnailsComing > 0)
        m_thumbnailDone.wait(&m_thumbnailMutex);
}

void QExportFileBatch::start()
{
    m_copies = QtConcurrent::map(m_files, [this](File& file) {
        QBackgroundPriority::lowerThisThread();
        recoveryFile(file);
    });
}

void QExportFileBatch::wait()
{
    m_copies.waitForFinished();
    {
        QMutexLocker lock(&m_thumbnailMutex);
        while (m_thumbnailsComing > 0)
            m_thumbnailDone.wait(&m_thumbnailMutex);
    }
    shareThumbnails();
}

void QExportFileBatch::nameFile(File& file, bool lookOnDisk) const
{
    file.name = m_folder.uniqueName(file.asked, lookOnDisk);
    QString jpegName = file.name;
    // Named with the file, so that no later file takes the JPEG's name.
    file.jpegName = file.picture && QExportFileCopier::isHeicFileSuffix(jpegName)
        ? m_folder.uniqueName(jpegName, lookOnDisk)
        : QString();
}

void QExportFileBatch::recoveryFile(File& file)
{
    file.keyed = m_shared && QExportSharedFiles::keyOf(file.source, !file.jpegName.isEmpty(), file.key);
    if (file.keyed && !m_shared->claim(file.key, file.first)) {
        file.follows = true;
        writeUnderFreeName(file, &QExportFileBatch::linkFirst);
        return;
    }
    writeUnderFreeName(file, &QExportFileBatch::copyFile);
    const bool thumbnail = needsThumbnail(file);
    if (file.keyed) {
        QExportSharedFiles::First first;
        if (file.result == QExportFileCopier::Copied) {
            first.folder = &m_folder;
            first.name = file.name;
            first.converted = isConverted(file);
            first.thumbnails = m_thumbnails;
        }
        // Before the thumbnail starts, which may end first.
        m_shared->written(file.key, first, thumbnail);
    }
    if (thumbnail)
        startThumbnail(file);
}

void QExportFileBatch::writeUnderFreeName(File& file, Write write) const
{
    for (int attempt = 0;; ++attempt) {
        file.result = (this->*write)(file);
        if (file.result != QExportFileCopier::NameTaken)
            return;
        // Someone keeps taking the names: give up rather than chase them.
        if (attempt == kNameAttempts) {
            file.result = QExportFileCopier::Failed;
            return;
        }
        nameFile(file, true);
    }
}

QExportFileCopier::Result QExportFileBatch::copyFile(File& file) const
{
    if (!file.picture)
        return m_copier.copy(file.source, m_folder, file.name);
    // What its thumbnail needs, from the source open for the copy: opening it
    // again, twice, cost more than the copy of a small picture.
    const auto look = [this, &file](int source) {
        if (!m_thumbnails)
            return;
        file.readable = !QExportFileCopier::pictureSuffix(source).isEmpty();
        file.declared = QExportPictureSize::of(source);
    };
    return m_copier.copyPicture(file.source, m_folder, file.name, file.jpegName, look);
}

QExportFileCopier::Result QExportFileBatch::linkFirst(File& file) const
{
    // The first copy became JPEG: so does this name.
    if (file.first.converted)
        file.name = file.jpegName;
    return m_copier.link(*file.first.folder, file.first.name, m_folder, file.name);
}

bool QExportFileBatch::needsThumbnail(const File& file) const
{
    // A worker's process for each file that starts as no picture does would
    // cost more than the thumbnails; a HEIC picture written as JPEG was read.
    if (file.result != QExportFileCopier::Copied || !file.picture || !m_thumbnails
        || !(isConverted(file) || file.readable))
        return false;
    // One the page can show as it is needs none.
    const QSize& size = file.declared;
    return !size.isValid() || size.width() > QExportThumbnails::kSide || size.height() > QExportThumbnails::kSide;
}

void QExportFileBatch::startThumbnail(File& file)
{
    {
        QMutexLocker lock(&m_thumbnailMutex);
        ++m_thumbnailsComing;
    }
    // A HEIC photo written as JPEG: its thumbnail from that JPEG, decoded
    // scaled, not from a second whole decode of the HEIC.
    const QString source = isConverted(file) ? m_folder.filePath(file.name) : file.source;
    m_thumbnailPool->start([this, &file, source] {
        QBackgroundPriority::lowerThisThread();
        file.thumbnail = m_thumbnails->write(source, file.name);
        if (file.keyed)
            m_shared->thumbnailMade(file.key, !file.thumbnail.isEmpty());
        QMutexLocker lock(&m_thumbnailMutex);
        --m_thumbnailsComing;
        m_thumbnailDone.wakeAll();
    });
}

void QExportFileBatch::shareThumbnails()
{
    for (File& file : m_files) {
        if (!file.follows)
            continue;
        file.follows = false;
        const bool made = m_shared->followed(file.key);
        if (made && file.result == QExportFileCopier::Copied && file.picture && m_thumbnails && file.first.thumbnails)
            file.thumbnail = m_thumbnails->share(*file.first.thumbnails, file.first.name, file.name);
    }
}

bool QExportFileBatch::isConverted(const File& file) { return !file.jpegName.isEmpty() && file.name == file.jpegName; }

QString QExportFileBatch::writtenName(int file) const
{
    return m_files[file].result == QExportFileCopier::Copied ? m_files[file].name : QString();
}
