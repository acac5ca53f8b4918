/*
 * Writes the small JPEG copies of one folder's pictures and gives each as a relative link from a
 * page. The thumbnails folder is made lazily, under a mutex, the first time write or share needs
 * it, so any thread may call these. write decodes the source within a kSide square and hands it to
 * the copier. share gives a thumbnail that another instance already wrote a second name here.
 * takeBack removes the folder if one was made. Any failure yields an empty link.
 */
#include "QExportThumbnails.h"

#include "MMLog.h"
#include "QBoundedImageReader.h"
#include "QExportFileCopier.h"
#include "QExportFolder.h"
#include "QHtmlText.h"

#include <QMutexLocker>

QExportThumbnails::QExportThumbnails(const QExportFileCopier& copier, int exportFolder, const QString& exportPath,
                                     const QString& picturesFolder, const QExportFolder::ModeFunction& setMode)
    : m_copier(copier)
    , m_exportFolder(exportFolder)
    , m_exportPath(exportPath)
    , m_name(folderName(picturesFolder))
    , m_setMode(setMode)
{
}

QExportThumbnails::~QExportThumbnails() = default;

QString QExportThumbnails::folderName(const QString& picturesFolder)
{
    // "_" and letters: no category folder's name, and no page's (those end in ".html").
    return picturesFolder + QStringLiteral("_thumbnails");
}

QExportFolder* QExportThumbnails::folder()
{
    // The lock makes the single attempt happen once across threads. m_tried keeps a failed
    // creation from being retried for every picture, so the error is logged once and later calls
    // return null.
    const QMutexLocker lock(&m_mutex);
    if (!m_tried) {
        m_tried = true;
        m_folder = std::make_unique<QExportFolder>(m_exportFolder, m_exportPath, m_name, m_setMode);
        if (!m_folder->isOpen())
            MMLog("[UI] Cannot make the export folder %s: %s", qUtf8Printable(m_name),
                  qUtf8Printable(qt_error_string(m_folder->error())));
    }
    // m_folder is always set once m_tried is, so it is never null here.
    return m_folder->isOpen() ? m_folder.get() : nullptr;
}

// The picture's whole written name is kept, so "IMG_1.HEIC" becomes "IMG_1.HEIC.jpg". Two pictures
// that differ only by extension get distinct thumbnails.
QString QExportThumbnails::nameOf(const QString& fileName) { return fileName + QStringLiteral(".jpg"); }

QString QExportThumbnails::linkOf(const QExportFolder& thumbnails, const QString& fileName) const
{
    return QHtmlText::relativeLink(thumbnails.name(), nameOf(fileName));
}

QString QExportThumbnails::write(const QString& source, const QString& fileName)
{
    // Once the copier is ending, nothing is decoded, and the result is empty as for an unreadable
    // picture.
    if (m_copier.isEnding())
        return QString();
    // Decoded scaled and turned upright in a media worker, never whole in the
    // program; not kept, as a list's avatars are: each is read once.
    const QImage picture = QBoundedImageReader::readOnce(source, QSize(kSide, kSide));
    if (picture.isNull())
        return QString();
    // The folder is asked for only after a picture decodes, so an export with no readable picture
    // makes no thumbnails folder.
    QExportFolder* thumbnails = folder();
    if (!thumbnails || m_copier.writeJpeg(picture, *thumbnails, nameOf(fileName)) != QExportFileCopier::Copied)
        return QString();
    return linkOf(*thumbnails, fileName);
}

QString QExportThumbnails::share(QExportThumbnails& from, const QString& fromName, const QString& fileName)
{
    // from's lock and then this instance's lock are each taken and released in turn inside
    // folder(), never held together.
    QExportFolder* made = from.folder();
    QExportFolder* thumbnails = folder();
    if (!made || !thumbnails
        || m_copier.link(*made, nameOf(fromName), *thumbnails, nameOf(fileName)) != QExportFileCopier::Copied)
        return QString();
    return linkOf(*thumbnails, fileName);
}

void QExportThumbnails::takeBack()
{
    // Taken under the lock so it cannot run while folder() is making the folder. If the folder was
    // never made, there is nothing to take back.
    const QMutexLocker lock(&m_mutex);
    if (m_folder)
        m_folder->takeBack();
}
