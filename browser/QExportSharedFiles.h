#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

class QExportFolder;
class QExportThumbnails;

// The files of one export by the backup's file they were copied from, so that
// a file two categories export (Messages and Photos, say) has its bytes written
// once and its thumbnail made once: the first to reach it copies it, the others
// give that copy a second name. Any thread.
class QExportSharedFiles
{
public:
    // A regular file of the backup, and whether it is written as JPEG.
    struct Key
    {
        quint64 device = 0;
        quint64 inode = 0;
        bool asJpeg = false;
        bool operator==(const Key& other) const
        {
            return device == other.device && inode == other.inode && asJpeg == other.asJpeg;
        }
    };
    // The first copy: its folder, its name there, whether it became JPEG, and
    // the thumbnails beside it (null when it gets none).
    struct First
    {
        const QExportFolder* folder = nullptr;
        QString name;
        bool converted = false;
        QExportThumbnails* thumbnails = nullptr;
    };

    // The key of source when it is a regular file (never through a link); false otherwise.
    static bool keyOf(const QString& source, bool asJpeg, Key& key);

    // True when the caller is the first to reach the file: it copies it and
    // then calls written(), whatever came of the copy. Otherwise waits for the
    // first copy and gives it in first; the caller then calls followed().
    bool claim(const Key& key, First& first);
    // The first copy's outcome; first.folder null when nothing was written, so
    // that the next to claim the file copies it. With thumbnailComing its
    // thumbnail is on its way: thumbnailMade() follows.
    void written(const Key& key, const First& first, bool thumbnailComing);
    void thumbnailMade(const Key& key, bool made);
    // Waits for the first copy's thumbnail; whether it has one. The file is
    // then forgotten once no caller waits for it.
    bool followed(const Key& key);

private:
    struct Entry
    {
        First first;
        bool copying = true;
        bool thumbnailComing = false;
        bool thumbnailMade = false;
        int followers = 0;
    };

    QMutex m_mutex;
    QWaitCondition m_changed;
    QHash<Key, Entry> m_files;
};

uint qHash(const QExportSharedFiles::Key& key, uint seed = 0);
