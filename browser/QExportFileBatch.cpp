#include "QExportFileBatch.h"

#include "QExportFolder.h"
#include "QExportThumbnails.h"

#include <QtConcurrent/QtConcurrentMap>

namespace {

constexpr int kNameAttempts = 100;

} // namespace

QExportFileBatch::QExportFileBatch(const QExportFileCopier& copier, QExportFolder& folder,
                                   QExportThumbnails* thumbnails)
    : m_copier(copier)
    , m_folder(folder)
    , m_thumbnails(thumbnails)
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

QExportFileBatch::~QExportFileBatch() { m_copies.waitForFinished(); }

void QExportFileBatch::start()
{
    m_copies = QtConcurrent::map(m_files, [this](File& file) { recoveryFile(file); });
}

void QExportFileBatch::wait() { m_copies.waitForFinished(); }

void QExportFileBatch::nameFile(File& file, bool lookOnDisk) const
{
    file.name = m_folder.uniqueName(file.asked, lookOnDisk);
    QString jpegName = file.name;
    // Named with the file, so that no later file takes the JPEG's name.
    file.jpegName = file.picture && QExportFileCopier::isHeicFileSuffix(jpegName)
        ? m_folder.uniqueName(jpegName, lookOnDisk)
        : QString();
}

void QExportFileBatch::recoveryFile(File& file) const
{
    for (int attempt = 0;; ++attempt) {
        file.result = file.picture ? m_copier.copyPicture(file.source, m_folder, file.name, file.jpegName)
                                   : m_copier.copy(file.source, m_folder, file.name);
        if (file.result == QExportFileCopier::Copied && file.picture && m_thumbnails && isReadable(file))
            file.thumbnail = m_thumbnails->write(file.source, file.name);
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

bool QExportFileBatch::isReadable(const File& file)
{
    // A worker's process for each file that starts as no picture does would
    // cost more than the thumbnails; a HEIC picture written as JPEG was read.
    return (!file.jpegName.isEmpty() && file.name == file.jpegName)
        || !QExportFileCopier::pictureSuffix(file.source).isEmpty();
}

QString QExportFileBatch::writtenName(int file) const
{
    return m_files[file].result == QExportFileCopier::Copied ? m_files[file].name : QString();
}
