/*
 * Lets export threads share one copy of a backup file. Callers key the file with keyOf and then
 * call claim. The first claimer copies the file and reports through written and then
 * thumbnailMade. Every other claimer waits under one mutex and condition, then finishes with
 * followed.
 */
#include "QExportSharedFiles.h"

#include <QFile>
#include <QMutexLocker>

#include <sys/stat.h>

uint qHash(const QExportSharedFiles::Key& key, uint seed)
{
    return ::qHash(key.inode, seed) ^ ::qHash(key.device, seed) ^ uint(key.asJpeg);
}

bool QExportSharedFiles::keyOf(const QString& source, bool asJpeg, Key& key)
{
    struct stat status {};
    // lstat does not follow links, so a symlink or a non-regular entry yields no key.
    if (::lstat(QFile::encodeName(source).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    key.device = status.st_dev;
    key.inode = status.st_ino;
    key.asJpeg = asJpeg;
    return true;
}

bool QExportSharedFiles::claim(const Key& key, First& first)
{
    QMutexLocker lock(&m_mutex);
    // The loop rechecks after each wake-up, because the entry may have been removed by a failed
    // copy; the next claimer then inserts a new entry and becomes first.
    for (;;) {
        auto entry = m_files.find(key);
        if (entry == m_files.end()) {
            m_files.insert(key, Entry());
            return true;
        }
        if (!entry->copying) {
            ++entry->followers;
            first = entry->first;
            return false;
        }
        m_changed.wait(&m_mutex);
    }
}

void QExportSharedFiles::written(const Key& key, const First& first, bool thumbnailComing)
{
    QMutexLocker lock(&m_mutex);
    if (!first.folder) {
        // Removing the entry wakes the waiting claimers, one of which then makes the copy itself.
        m_files.remove(key);
    } else {
        Entry& entry = m_files[key];
        entry.first = first;
        entry.copying = false;
        entry.thumbnailComing = thumbnailComing;
    }
    m_changed.wakeAll();
}

void QExportSharedFiles::thumbnailMade(const Key& key, bool made)
{
    QMutexLocker lock(&m_mutex);
    auto entry = m_files.find(key);
    if (entry != m_files.end()) {
        entry->thumbnailComing = false;
        entry->thumbnailMade = made;
    }
    m_changed.wakeAll();
}

bool QExportSharedFiles::followed(const Key& key)
{
    QMutexLocker lock(&m_mutex);
    auto entry = m_files.find(key);
    // A follower returns only after thumbnailMade clears thumbnailComing, so it never reads a
    // half-made result.
    while (entry != m_files.end() && entry->thumbnailComing) {
        m_changed.wait(&m_mutex);
        entry = m_files.find(key);
    }
    if (entry == m_files.end())
        return false;
    const bool made = entry->thumbnailMade;
    // A file is exported by Messages and one other category at most, as a
    // rule: its entry is let go then, and a rare third copy is written anew.
    if (--entry->followers == 0)
        m_files.erase(entry);
    return made;
}
